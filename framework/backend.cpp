// SPDX-License-Identifier: GPL-3.0-or-later
// What a backend offers by default where its platform has nothing of the kind.
#include "framework/backend.h"

std::unique_ptr<CCaptureDevice> CBackend::OpenCapture(std::string& error) {
    error =
        "Il microfono non è disponibile: collegane uno, controlla che il sistema lo veda e premi "
        "di nuovo Registra.";
    return nullptr;
}
