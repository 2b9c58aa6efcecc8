// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts of the browser backend: the page's canvas text in its one web font.
#pragma once

#include <memory>

#include "framework/font_engine.h"

std::unique_ptr<CFontEngine> CreateWebFontEngine();
