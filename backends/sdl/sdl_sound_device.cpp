// SPDX-License-Identifier: GPL-3.0-or-later
// The real sound device on SDL2.
//
// Implemented: the in-memory device's contract (memory_sound_device.h) on one SDL audio device,
// its callback mixing on SDL's audio thread; Lock .. Unlock hold SDL's audio device lock, the
// lock that SDL runs the callback under; the format is fixed and SDL converts for the hardware
// (no change of format, channels, rate or period is accepted, so the callback always gets 256
// frames of unsigned 8-bit mono at 11025 Hz). The audio subsystem is started here when needed
// and stopped with the device. Missing: choosing an output, and following a device that goes
// away (SDL then plays on into nothing; the program goes on silent).
#include "backends/sdl/sdl_sound_device.h"

#include <SDL.h>

#include "framework/memory_sound_device.h"

namespace {

constexpr int PERIOD_FRAMES = 256;

class CSdlAudioLock final : public CSoundLock {
public:
    void Lock() override { SDL_LockAudioDevice(m_device); }
    void Unlock() override { SDL_UnlockAudioDevice(m_device); }
    SDL_AudioDeviceID m_device = 0;
};

class CSdlSoundDevice final : public CSoundDevice {
public:
    CSdlSoundDevice() : m_memory(m_lock) {}
    ~CSdlSoundDevice() override;
    CSdlSoundDevice(const CSdlSoundDevice&) = delete;
    CSdlSoundDevice& operator=(const CSdlSoundDevice&) = delete;

    bool Open();
    bool SetCooperativeLevel(CWnd* window, std::uint32_t level) override {
        return m_memory.SetCooperativeLevel(window, level);
    }
    bool CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) override {
        return m_memory.CreateSoundBuffer(desc, buffer);
    }

private:
    // Runs on SDL's audio thread with the audio device lock held.
    static void Callback(void* device, Uint8* stream, int bytes) {
        static_cast<CMemorySoundDevice*>(device)->MixLocked(
            {stream, static_cast<std::size_t>(bytes)});
    }

    CSdlAudioLock m_lock;  // before m_memory, which uses it to its end
    CMemorySoundDevice m_memory;
    bool m_subsystem = false;
};

bool CSdlSoundDevice::Open() {
    // Counted by SDL, so this pairs with the quit in the destructor whoever else uses audio.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    m_subsystem = true;

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(CMemorySoundDevice::SAMPLE_RATE);
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = PERIOD_FRAMES;
    wanted.callback = &CSdlSoundDevice::Callback;
    wanted.userdata = &m_memory;
    SDL_AudioSpec obtained{};
    // No change allowed: SDL converts and rebuffers, so the mixer always sees its own format
    // in periods of PERIOD_FRAMES.
    m_lock.m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_lock.m_device == 0)
        return false;
    SDL_PauseAudioDevice(m_lock.m_device, 0);
    return true;
}

CSdlSoundDevice::~CSdlSoundDevice() {
    if (m_lock.m_device != 0) {
        // A lock still held would keep the callback, and so the close, waiting for ever.
        m_memory.EndLocks();
        SDL_CloseAudioDevice(m_lock.m_device);
        m_lock.m_device = 0;
    }
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::unique_ptr<CSoundDevice> CreateSdlSoundDevice() {
    auto device = std::make_unique<CSdlSoundDevice>();
    if (!device->Open())
        return nullptr;
    return device;
}
