// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's own images of the system's arrow and west-east cursors.
#pragma once

#include "framework/resources.h"
#include "framework/surface.h"

// The image of the arrow or the west-east cursor; null for any other shape.
const CCursorImage* SystemCursorImage(SystemCursor shape);
