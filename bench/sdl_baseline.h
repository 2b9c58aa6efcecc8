// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's start: a bare SDL program that opens a window of the
// program's size and presents one frame, as a benchmark compares them.
#pragma once

#include <optional>

// Starts SDL's video, opens a borderless window of the given size, fills and presents one
// frame, and closes it all again: the seconds from the start to that frame on the screen (the
// closing not counted), or nothing when there is no display. Its window surface is the
// shared-memory image that the program's backend presents through too, with no GPU context
// (SDL's default makes one), so that the two do the same kind of work.
std::optional<double> BareSdlFirstFrame(int width, int height);
