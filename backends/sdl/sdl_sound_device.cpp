// SPDX-License-Identifier: GPL-3.0-or-later
// The real sound device on SDL2.
//
// Implemented: the in-memory device's contract (memory_sound_device.h) on one SDL audio device,
// its callback mixing on SDL's audio thread; Lock .. Unlock hold SDL's audio device lock, the
// lock that SDL runs the callback under; the format is fixed and SDL converts for the hardware
// (no change of format, channels, rate or period is accepted, so the callback always gets 256
// frames of unsigned 8-bit mono at 11025 Hz). The audio clock takes off the output's delay:
// the period last mixed, less the time since its callback, and behind it the one period that
// SDL keeps queued for the hardware (none for the drivers that write a period out at once, as
// the disk driver does). The audio subsystem is started here when needed and stopped with the
// device. Missing: choosing an output, and following a device that goes
// away (SDL then plays on into nothing; the program goes on silent).
#include "backends/sdl/sdl_sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <string_view>

#include "backends/sdl/sdl_audio_spec.h"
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
    CSdlSoundDevice() : m_memory(m_lock) {
        m_memory.SetOutputDelay([this] { return OutputDelay(); });
    }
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
    static void Callback(void* userdata, Uint8* stream, int bytes) {
        auto* device = static_cast<CSdlSoundDevice*>(userdata);
        device->m_lastMix = SDL_GetPerformanceCounter();
        device->m_memory.MixLocked({stream, static_cast<std::size_t>(bytes)});
    }

    // The samples mixed that are not heard yet; under the audio device lock.
    std::uint32_t OutputDelay() const {
        const std::uint64_t mixedAhead = PERIOD_FRAMES + m_queuedFrames;
        if (m_lastMix == 0)
            return static_cast<std::uint32_t>(mixedAhead);
        const std::uint64_t elapsed =
            (SDL_GetPerformanceCounter() - m_lastMix) * SOUND_RATE / SDL_GetPerformanceFrequency();
        return static_cast<std::uint32_t>(mixedAhead - std::min(elapsed, mixedAhead));
    }

    CSdlAudioLock m_lock;  // before m_memory, which uses it to its end
    CMemorySoundDevice m_memory;
    bool m_subsystem = false;
    // When the callback last mixed (SDL's counter), and the frames SDL holds for the hardware
    // behind what it mixes; both under the audio device lock.
    std::uint64_t m_lastMix = 0;
    std::uint32_t m_queuedFrames = 0;
};

bool CSdlSoundDevice::Open() {
    // Counted by SDL, so this pairs with the quit in the destructor whoever else uses audio.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    m_subsystem = true;

    const SDL_AudioSpec wanted = ProgramAudioSpec(PERIOD_FRAMES, &CSdlSoundDevice::Callback, this);
    SDL_AudioSpec obtained{};
    // No change allowed: SDL converts and rebuffers, so the mixer always sees its own format
    // in periods of PERIOD_FRAMES.
    m_lock.m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_lock.m_device == 0)
        return false;
    // These drivers write each period out as it is mixed; the others queue one for the device.
    const char* name = SDL_GetCurrentAudioDriver();
    const std::string_view driver = name ? name : "";
    m_queuedFrames = driver == "disk" || driver == "dummy" ? 0 : obtained.samples;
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
