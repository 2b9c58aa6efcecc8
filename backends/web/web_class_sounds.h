// SPDX-License-Identifier: GPL-3.0-or-later
// The class's own sounds in the browser: the microphone through getUserMedia, asked for only
// when Registra is pressed; a file chosen in the browser's picker or dropped on the page,
// decoded and resampled by the browser; and the store `sounds` of the page's database, where a
// kept sound lives on beside the program's folder in memory. The page's script serves them.
#pragma once

#include <memory>
#include <string>

#include "framework/capture_device.h"
#include "program/class_sounds.h"

// Asks for the microphone (the browser may ask the user) and starts recording; null with the
// reason in Italian when there is none, it is refused or the address is not secure.
std::unique_ptr<CCaptureDevice> OpenWebMicrophone(std::string& error);

// Opens the browser's file picker; its choice arrives as WM_DROPFILES.
bool ChooseWebSoundFile();

class CWebClassSounds final : public CClassSoundStore {
public:
    // path: what WM_DROPFILES carried, the page's number of a file it has decoded.
    bool Decode(const std::string& path, std::vector<float>& samples, bool& longer,
                std::string& error) override;
    bool Keep(std::string_view base, std::span<const std::uint8_t> wav, std::string& notice,
              std::string& error) override;
    bool Restore(std::string_view base, std::string& error) override;
};
