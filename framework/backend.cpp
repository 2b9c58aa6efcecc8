// SPDX-License-Identifier: GPL-3.0-or-later
// What a backend offers by default where its platform has nothing of the kind.
#include "framework/backend.h"

std::unique_ptr<CCaptureDevice> CBackend::OpenCapture(std::string& error) {
    error.clear();  // no microphone here, and nothing more to say of it
    return nullptr;
}
