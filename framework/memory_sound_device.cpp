// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory sound device: buffers over the mixer, every change made under the lock.
#include "framework/memory_sound_device.h"

#include <algorithm>
#include <new>

// Holds the device's lock for one operation; nests inside a buffer's Lock .. Unlock.
class CMemorySoundDevice::CHold {
public:
    // The device must outlive the hold, which keeps a reference and gives back in its destructor
    // exactly the one count taken here, on early returns too.
    explicit CHold(CMemorySoundDevice& device) : m_device(device) { m_device.Acquire(); }
    ~CHold() { m_device.Drop(); }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

private:
    CMemorySoundDevice& m_device;
};

class CMemorySoundDevice::CBuffer final : public CSoundBuffer {
public:
    CBuffer(CMemorySoundDevice& device, std::uint8_t* samples, std::uint32_t size)
        : m_device(device), m_samples(samples), m_size(size) {}

    bool Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t** region1,
              std::uint32_t* size1, std::uint8_t** region2, std::uint32_t* size2,
              std::uint32_t flags) override {
        if (!LockOnePiece(m_samples, m_size, m_locked, offset, bytes, region1, size1, region2,
                          size2, flags))
            return false;
        // This count is kept after the function returns, so Render waits until Unlock, EndLock or
        // the buffer's destruction gives it back. The caller should write its samples and unlock
        // promptly.
        m_device.Acquire();
        m_locked = true;
        m_lockedRegion = m_samples + offset;
        m_lockedBytes = bytes;
        return true;
    }

    bool Unlock(std::uint8_t* region1, std::uint32_t size1, std::uint8_t* region2,
                std::uint32_t size2) override {
        if (!m_locked)
            return false;
        // The lock ends before the arguments are compared: a mismatch makes the call return false,
        // but the device is not left locked.
        EndLock();
        return region1 == m_lockedRegion && size1 == m_lockedBytes && !region2 && size2 == 0;
    }

    bool SetCurrentPosition(std::uint32_t position) override {
        CHold hold(m_device);
        m_device.m_mixer.SetPosition(m_voice, position);
        return true;
    }

    bool GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
        CHold hold(m_device);
        // With no delay function set, the heard position is asked for with a delay of 0. Both
        // positions are read under one hold, so no mixing falls between them.
        const std::uint32_t delay = m_device.m_delay ? m_device.m_delay() : 0;
        if (play)
            *play = m_device.m_mixer.HeardPosition(m_voice, delay);
        if (write)
            *write = m_device.m_mixer.Position(m_voice);
        return true;
    }

    bool Play(std::uint32_t, std::uint32_t, std::uint32_t flags) override {
        CHold hold(m_device);
        // Of the arguments only the looping flag counts; the first two are ignored.
        m_device.m_mixer.Play(m_voice, (flags & DSBPLAY_LOOPING) != 0);
        return true;
    }

    bool Stop() override {
        CHold hold(m_device);
        m_device.m_mixer.Stop(m_voice);
        return true;
    }

    // Destroys this object, so the pointer must not be used afterwards.
    void Release() override { m_device.Destroy(this); }

    // Gives back the count Lock took, at most once: m_locked guards it, so Unlock, Destroy and
    // EndLocks can call it on a buffer that is not locked.
    void EndLock() {
        if (!m_locked)
            return;
        m_locked = false;
        m_device.Drop();
    }

    // Set by CreateSoundBuffer once the mixer has taken the samples; the buffer is handed out only
    // if that succeeded.
    CSoundMixer::VoiceId m_voice = CSoundMixer::NO_VOICE;

private:
    CMemorySoundDevice& m_device;
    std::uint8_t* m_samples;  // owned by the mixer's voice
    std::uint32_t m_size;
    bool m_locked = false;
    std::uint8_t* m_lockedRegion = nullptr;
    std::uint32_t m_lockedBytes = 0;
};

// A null format is refused; otherwise only mono 8-bit PCM at exactly the given rate passes, since
// nothing here converts samples.
bool IsDeviceFormat(const WaveFormat* format, std::uint32_t rate) {
    return format && format->formatTag == WAVE_FORMAT_PCM && format->channels == 1 &&
           format->bitsPerSample == 8 && format->blockAlign == 1 &&
           format->samplesPerSecond == rate;
}

CMemorySoundDevice::CMemorySoundDevice(CSoundLock& lock, std::uint32_t sampleRate)
    : m_lock(lock), m_sampleRate(sampleRate) {}

// The output has stopped (see the contract), so the buffers go without taking the lock.
CMemorySoundDevice::~CMemorySoundDevice() {
    // A buffer still locked holds a count on m_lock, which lives outside the device and would
    // otherwise stay locked after it is gone.
    EndLocks();
}

bool CMemorySoundDevice::SetCooperativeLevel(CWnd*, std::uint32_t) {
    return true;
}

bool CMemorySoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) {
    if (!buffer)
        return false;
    *buffer = nullptr;
    const std::uint32_t size = desc.bufferBytes;
    if (!IsDeviceFormat(desc.format, m_sampleRate) || size == 0)
        return false;

    // Allocate and fill outside the lock: a long ambience must not hold up the output.
    std::unique_ptr<std::uint8_t[]> samples;
    try {
        samples = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        // The buffer keeps the raw address, which stays valid when the unique_ptr moves to the
        // mixer below, as the move does not relocate the block. If this line throws, samples still
        // owns the block and frees it.
        m_buffers.push_back(std::make_unique<CBuffer>(*this, samples.get(), size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Unsigned 8-bit samples are centred on 128, so a new buffer is silent until it is written.
    std::fill_n(samples.get(), size, std::uint8_t{128});

    CBuffer& created = *m_buffers.back();
    {
        CHold hold(*this);
        created.m_voice = m_mixer.Add(std::move(samples), size);
    }
    if (created.m_voice == CSoundMixer::NO_VOICE) {
        // The failed buffer is still the last one, as nothing was added since the push above.
        m_buffers.pop_back();
        return false;
    }
    *buffer = &created;
    return true;
}

void CMemorySoundDevice::Render(std::span<std::uint8_t> out) {
    // Takes m_lock directly and not through Acquire: while a buffer is locked m_holds is above 0,
    // and Acquire would then go on to mix without waiting for the lock.
    m_lock.Lock();
    m_mixer.Mix(out);
    m_lock.Unlock();
}

std::optional<CSoundBufferState> CMemorySoundDevice::Inspect(const CSoundBuffer* buffer) {
    // Addresses are only compared, so a null, foreign or already released pointer gives nullopt
    // without being read.
    const auto found = std::find_if(m_buffers.begin(), m_buffers.end(),
                                    [buffer](const auto& own) { return own.get() == buffer; });
    if (found == m_buffers.end())
        return std::nullopt;
    const CSoundMixer::VoiceId voice = (*found)->m_voice;
    CHold hold(*this);
    const std::span<const std::uint8_t> samples = m_mixer.Samples(voice);
    // The result is built before the hold ends, so the samples, position and flags belong to the
    // same moment.
    return CSoundBufferState{{samples.begin(), samples.end()},
                             m_mixer.Position(voice),
                             m_mixer.IsPlaying(voice),
                             m_mixer.IsLooping(voice)};
}

void CMemorySoundDevice::EndLocks() {
    for (const auto& buffer : m_buffers)
        buffer->EndLock();
}

void CMemorySoundDevice::Acquire() {
    // Only the outermost hold takes m_lock: Lock brings the count to 1, a SetCurrentPosition
    // inside it goes to 2 and back, and Unlock brings it to 0 and frees the lock.
    if (m_holds++ == 0)
        m_lock.Lock();
}

void CMemorySoundDevice::Drop() {
    if (--m_holds == 0)
        m_lock.Unlock();
}

void CMemorySoundDevice::Destroy(CBuffer* buffer) {
    std::unique_ptr<std::uint8_t[]> samples;
    {
        CHold hold(*this);
        samples = m_mixer.Remove(buffer->m_voice);
        // A buffer may be released while locked. Its count must go before the object does, or
        // m_holds would never return to 0; here it falls from 2 to 1, and the hold's end frees the
        // lock.
        buffer->EndLock();
    }
    // Deletes the buffer; its samples are freed as this function returns, outside the lock.
    std::erase_if(m_buffers, [buffer](const auto& own) { return own.get() == buffer; });
}
