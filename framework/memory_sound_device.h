// SPDX-License-Identifier: GPL-3.0-or-later
// A sound device whose buffers live in memory and are summed by the mixer; the SDL and the
// headless devices are this device with their own lock and their own way of pulling output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "framework/sound_device.h"
#include "framework/sound_format.h"
#include "framework/sound_mixer.h"

// The lock between the user-interface thread and whoever pulls the output. The SDL device
// uses SDL's audio device lock, which its callback already runs under.
class CSoundLock {
public:
    virtual ~CSoundLock() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class CMutexSoundLock final : public CSoundLock {
public:
    void Lock() override { m_mutex.lock(); }
    void Unlock() override { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// What a buffer holds and does, for tests.
struct CSoundBufferState {
    std::vector<std::uint8_t> samples;
    std::uint32_t position = 0;
    bool playing = false;
    bool looping = false;
};

// Whether a buffer of the format plays on a device of the rate: PCM, 1 channel, 8 bits, block
// alignment 1, at exactly that rate.
bool IsDeviceFormat(const WaveFormat* format, std::uint32_t rate);

// Contract (the mixer's, see sound_mixer.h, plus):
// - CreateSoundBuffer makes a buffer of exactly bufferBytes holding 128, in the device's one
//   format: PCM, 1 channel, 8 bits, block alignment 1, the device's rate. It fails, with
//   *buffer null, for no format or any other format, a size of 0, memory that is short, or
//   when CSoundMixer::MAX_VOICES buffers exist. The flags are accepted as given: the device
//   has no frequency, pan or volume to change.
// - Lock(offset, bytes, ..., flags 0) gives the whole range from offset in the first region and
//   an empty second region when offset + bytes <= size; it fails (regions null) otherwise, for
//   flags other than 0, or for a buffer that is already locked. From a Lock that succeeded to
//   its Unlock the device's lock is held, so the output never reads a buffer being written;
//   locks of several buffers at once nest. Unlock ends the buffer's lock whatever it is passed,
//   and returns false when the regions are not the ones Lock returned.
// - Play reads only DSBPLAY_LOOPING of its flags. Release destroys the buffer (and ends its
//   lock); the reference must not be used again. Buffers not released die with the device.
// - GetCurrentPosition gives the mix's position as write and, as play, the position that the
//   output's delay (the samples mixed but not yet heard, as the output delay function tells
//   under the lock; none without one) puts it back to (CSoundMixer::HeardPosition).
//
// Thread safety: every function but MixLocked and Render is called from the user-interface
// thread only. Render may be called from any one other thread; it takes the lock. MixLocked
// is for a caller that already holds the lock (SDL's audio callback). Callback safety: both
// only mix, allocate nothing and never call back. Whoever pulls the output must have stopped
// before the device is destroyed.
class CMemorySoundDevice final : public CSoundDevice {
public:
    explicit CMemorySoundDevice(CSoundLock& lock, std::uint32_t sampleRate = SOUND_RATE);
    ~CMemorySoundDevice() override;
    CMemorySoundDevice(const CMemorySoundDevice&) = delete;
    CMemorySoundDevice& operator=(const CMemorySoundDevice&) = delete;

    // Nothing to share with other programs: every level is accepted.
    bool SetCooperativeLevel(CWnd* window, std::uint32_t level) override;
    bool CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) override;

    void Render(std::span<std::uint8_t> out);
    void MixLocked(std::span<std::uint8_t> out) { m_mixer.Mix(out); }

    // The state of a live buffer of this device; nothing for any other pointer.
    std::optional<CSoundBufferState> Inspect(const CSoundBuffer* buffer);
    // Drops a lock that a buffer still holds, so that the output can be stopped.
    void EndLocks();

    // How many of the samples mixed so far the output has not played yet; called under the
    // lock, from the user-interface thread.
    void SetOutputDelay(std::function<std::uint32_t()> delay) { m_delay = std::move(delay); }

private:
    class CBuffer;
    class CHold;
    friend class CBuffer;

    void Acquire();
    void Drop();
    void Destroy(CBuffer* buffer);

    CSoundLock& m_lock;
    std::uint32_t m_sampleRate;
    CSoundMixer m_mixer;
    std::vector<std::unique_ptr<CBuffer>> m_buffers;
    // Holds of the lock by the user-interface thread, so that nested holds lock once; touched
    // by that thread only.
    std::uint32_t m_holds = 0;
    std::function<std::uint32_t()> m_delay;
};
