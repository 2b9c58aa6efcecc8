// SPDX-License-Identifier: GPL-3.0-or-later
// The sound device seam: one output device that plays and mixes sound buffers on its own.
//
// Thread safety: every call is made from the user-interface thread. Lock .. Unlock holds the
// device's lock, so that the device never reads a buffer while the program writes it. The
// device owns every buffer it creates; the program keeps plain references and gives a buffer
// back with Release, after which the reference must not be used.
#pragma once

#include <cstdint>

class CWnd;

constexpr std::uint32_t DSSCL_NORMAL = 1;
constexpr std::uint32_t DSBPLAY_LOOPING = 1;
constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr std::uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

struct SoundBufferDesc {
    std::uint32_t recordSize = 20;
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
    std::uint32_t reserved = 0;
    const WaveFormat* format = nullptr;
};

// Results: true is success.
class CSoundBuffer {
public:
    virtual ~CSoundBuffer() = default;
    // Always the whole requested range in the first region from the given offset; the second
    // region is empty.
    virtual bool Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t** region1,
                      std::uint32_t* size1, std::uint8_t** region2, std::uint32_t* size2,
                      std::uint32_t flags) = 0;
    virtual bool Unlock(std::uint8_t* region1, std::uint32_t size1, std::uint8_t* region2,
                        std::uint32_t size2) = 0;
    virtual bool SetCurrentPosition(std::uint32_t position) = 0;
    // The audio clock: *play is the byte being heard now, the output's delay taken off where
    // the device knows it; *write is the next byte the device will mix (writing behind it is
    // safe while the buffer plays). Either may be null. False, both left as they are, where
    // the device cannot tell.
    virtual bool GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
        (void)play;
        (void)write;
        return false;
    }
    // flags 0 plays once and stops after the last byte; DSBPLAY_LOOPING wraps without a gap.
    virtual bool Play(std::uint32_t reserved1, std::uint32_t priority, std::uint32_t flags) = 0;
    virtual bool Stop() = 0;
    // Destroys the buffer.
    virtual void Release() = 0;
};

// Lock's rule for a buffer held in one piece of `size` bytes: the whole range in region1 where
// it fits, no flag is given and the buffer is not locked already, and then true; otherwise
// empty regions and false.
inline bool LockOnePiece(std::uint8_t* samples, std::uint64_t size, bool locked,
                         std::uint32_t offset, std::uint32_t bytes, std::uint8_t** region1,
                         std::uint32_t* size1, std::uint8_t** region2, std::uint32_t* size2,
                         std::uint32_t flags) {
    const bool fits = std::uint64_t{offset} + bytes <= size;
    const bool ok = region1 && size1 && fits && flags == 0 && !locked;
    if (region1)
        *region1 = ok ? samples + offset : nullptr;
    if (size1)
        *size1 = ok ? bytes : 0;
    if (region2)
        *region2 = nullptr;
    if (size2)
        *size2 = 0;
    return ok;
}

class CSoundDevice {
public:
    virtual ~CSoundDevice() = default;
    virtual bool SetCooperativeLevel(CWnd* window, std::uint32_t level) = 0;
    // A buffer of exactly the requested size holding silence (128), or false with *buffer null.
    virtual bool CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) = 0;
};
