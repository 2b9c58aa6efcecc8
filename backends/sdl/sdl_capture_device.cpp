// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone on SDL2.
//
// Implemented: one SDL capture device on the default input in the program's format, its
// callback appending to a buffer on SDL's audio thread under SDL's audio device lock, which Take
// holds too; the audio subsystem started with the device and stopped with it. Missing: choosing
// an input, a device that goes away (the recording then holds silence from there on).
#include "backends/sdl/sdl_capture_device.h"

#include <SDL.h>

#include <atomic>
#include <vector>

#include "backends/sdl/sdl_audio_spec.h"

namespace {

constexpr int PERIOD_FRAMES = 512;

class CSdlCaptureDevice final : public CCaptureDevice {
public:
    explicit CSdlCaptureDevice(std::uint32_t wakeEvent) : m_wakeEvent(wakeEvent) {}
    ~CSdlCaptureDevice() override;
    CSdlCaptureDevice(const CSdlCaptureDevice&) = delete;
    CSdlCaptureDevice& operator=(const CSdlCaptureDevice&) = delete;

    bool Open(std::string& error);
    void Take(std::vector<std::uint8_t>& into) override;

private:
    // Runs on SDL's audio thread with the audio device lock held.
    static void Callback(void* self, Uint8* stream, int bytes);

    std::uint32_t m_wakeEvent;
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
    std::vector<std::uint8_t> m_recorded;
    std::atomic<bool> m_wakePending{false};
};

void CSdlCaptureDevice::Callback(void* self, Uint8* stream, int bytes) {
    auto& device = *static_cast<CSdlCaptureDevice*>(self);
    device.m_recorded.insert(device.m_recorded.end(), stream, stream + bytes);
    if (!device.m_wakePending.exchange(true)) {
        SDL_Event wake{};
        wake.type = device.m_wakeEvent;
        SDL_PushEvent(&wake);  // safe from any thread
    }
}

bool CSdlCaptureDevice::Open(std::string& error) {
    error =
        "Il microfono non è disponibile: collegane uno, controlla che il sistema lo veda e "
        "che non sia spento, poi premi di nuovo Registra.";
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    m_subsystem = true;
    const SDL_AudioSpec wanted =
        ProgramAudioSpec(PERIOD_FRAMES, &CSdlCaptureDevice::Callback, this);
    SDL_AudioSpec obtained{};
    m_device = SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
    if (m_device == 0)
        return false;
    error.clear();
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void CSdlCaptureDevice::Take(std::vector<std::uint8_t>& into) {
    SDL_LockAudioDevice(m_device);
    into.insert(into.end(), m_recorded.begin(), m_recorded.end());
    m_recorded.clear();
    m_wakePending = false;
    SDL_UnlockAudioDevice(m_device);
}

CSdlCaptureDevice::~CSdlCaptureDevice() {
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::unique_ptr<CCaptureDevice> OpenSdlCaptureDevice(std::uint32_t wakeEvent, std::string& error) {
    auto device = std::make_unique<CSdlCaptureDevice>(wakeEvent);
    if (!device->Open(error))
        return nullptr;
    return device;
}
