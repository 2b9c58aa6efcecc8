// SPDX-License-Identifier: GPL-3.0-or-later
// The real sound device: the in-memory device played by one SDL audio device on the default
// output. Nobody who includes this header pulls in SDL.
#pragma once

#include <memory>

#include "framework/sound_device.h"

// Opens the default output at 11025 Hz, mono, unsigned 8-bit, 256 frames per period, SDL
// converting for the hardware, and starts it playing silence; null when it cannot be opened
// (no audio subsystem, no output). The device lives until the returned object is destroyed.
std::unique_ptr<CSoundDevice> CreateSdlSoundDevice();
