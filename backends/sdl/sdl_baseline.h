// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's start: a bare SDL program that opens a window of the
// program's size and presents one frame, as a benchmark compares them.
#pragma once

// Starts SDL's video, opens a borderless window of the given size, fills and presents one
// frame, and closes it all again. False when there is no display.
bool BareSdlFirstFrame(int width, int height);
