// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's sound device: the in-memory device pulled by Web Audio.
#pragma once

#include <memory>

#include "framework/sound_device.h"

// Null when the page has no Web Audio.
std::unique_ptr<CSoundDevice> CreateWebSoundDevice();
