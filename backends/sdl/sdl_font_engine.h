// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts of the real backend: faces found through fontconfig and drawn by SDL2_ttf, anti-aliased.
// No SDL type appears here.
#pragma once

#include <memory>

#include "framework/font_engine.h"

// The engine keeps every font file it opens, by file and pixel size, until the engine and the
// last face made by it have ended.
std::unique_ptr<CFontEngine> CreateSdlFontEngine();
