// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone on SDL2: the default capture device, open only while the object lives. Nobody
// who includes this header pulls in SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/capture_device.h"

// Opens the default input at 11025 Hz, mono, unsigned 8-bit (SDL converts from the hardware) and
// starts recording; each period recorded pushes an SDL event of type wakeEvent, unless one is
// still waiting, so the waiting loop wakes. Null with the reason in Italian when there is no
// input or it cannot be opened.
std::unique_ptr<CCaptureDevice> OpenSdlCaptureDevice(std::uint32_t wakeEvent, std::string& error);
