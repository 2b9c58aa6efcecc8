// SPDX-License-Identifier: GPL-3.0-or-later
// The test backend's sound device: the in-memory device pulled by the test sample by sample,
// with every call recorded and each step refusable on request.
//
// Implemented: the in-memory device's whole contract (memory_sound_device.h); a record of
// every call with its arguments and result; refusals of the cooperative level, of the nth
// CreateSoundBuffer or of every one of a size, of the nth Lock or of every Lock of one buffer.
// No device at all is the headless backend without one (SetSoundDevice(nullptr)).
// The audio clock (GetCurrentPosition) counts the samples pulled, less an output delay that the
// test may set. Missing: real timing. Nothing plays unless the test pulls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "framework/memory_sound_device.h"

enum class CSoundCallKind {
    SetCooperativeLevel,
    CreateSoundBuffer,
    Lock,
    Unlock,
    SetCurrentPosition,
    Play,
    Stop,
    Release,
};

// One call as the program made it. Buffers are numbered by the CreateSoundBuffer call that
// made them, 0 for the first call, whether or not it succeeded.
struct CSoundCall {
    CSoundCallKind kind = CSoundCallKind::Stop;
    int buffer = -1;  // -1 for SetCooperativeLevel
    bool result = false;
    // SetCooperativeLevel
    const CWnd* window = nullptr;
    std::uint32_t level = 0;
    // CreateSoundBuffer: the description (its format pointer cleared) and a copy of the format
    SoundBufferDesc desc{};
    std::optional<WaveFormat> format;
    // Lock (offset, bytes, flags and the regions returned), Unlock (the regions passed)
    std::uint32_t offset = 0;
    std::uint32_t bytes = 0;
    std::uint8_t* region1 = nullptr;
    std::uint32_t size1 = 0;
    std::uint8_t* region2 = nullptr;
    std::uint32_t size2 = 0;
    // SetCurrentPosition
    std::uint32_t position = 0;
    // Play (reserved, priority, flags); Lock's flags go in flags too
    std::uint32_t reserved1 = 0;
    std::uint32_t priority = 0;
    std::uint32_t flags = 0;
};

// Thread safety: all calls from the test's main thread, but Pull, which may run on a thread of
// its own as the audio thread does (the device's lock is a real mutex).
class CHeadlessSoundDevice final : public CSoundDevice {
public:
    CHeadlessSoundDevice();
    ~CHeadlessSoundDevice() override;

    bool SetCooperativeLevel(CWnd* window, std::uint32_t level) override;
    bool CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) override;

    // ---- for tests
    // The next count output samples, as the audio callback would hear them.
    std::vector<std::uint8_t> Pull(std::size_t count);

    void RefuseCooperativeLevel() { m_refuseLevel = true; }
    // The CreateSoundBuffer call of that number (0 first) fails.
    void FailCreate(int call) { m_failCreateCalls.insert(call); }
    // Every CreateSoundBuffer of that size fails.
    void FailCreateOfSize(std::uint32_t bytes) { m_failCreateSizes.insert(bytes); }
    // The Lock call of that number (0 first, counting the locks of all buffers) fails.
    void FailLock(int call) { m_failLockCalls.insert(call); }
    // Every Lock of that buffer fails.
    void FailLockOfBuffer(int buffer) { m_failLockBuffers.insert(buffer); }
    // The samples pulled that count as not yet heard, as a real output's buffer holds them.
    void SetOutputDelay(std::uint32_t samples) { m_outputDelay = samples; }

    const std::vector<CSoundCall>& Calls() const { return m_calls; }
    // The calls of one kind, in order.
    std::vector<CSoundCall> Calls(CSoundCallKind kind) const;
    // The live buffer of that number, or null (never created, or released).
    CSoundBuffer* Buffer(int buffer) const;
    // What a live buffer holds and does; nothing when it is not live.
    std::optional<CSoundBufferState> State(int buffer);

private:
    class CBuffer;
    friend class CBuffer;

    void Record(const CSoundCall& call) { m_calls.push_back(call); }
    void Forget(int buffer);

    CMutexSoundLock m_lock;
    CMemorySoundDevice m_device;
    std::vector<std::unique_ptr<CBuffer>> m_buffers;  // by number; null when not live
    std::vector<CSoundCall> m_calls;
    int m_locks = 0;
    std::uint32_t m_outputDelay = 0;
    bool m_refuseLevel = false;
    std::set<int> m_failCreateCalls;
    std::set<std::uint32_t> m_failCreateSizes;
    std::set<int> m_failLockCalls;
    std::set<int> m_failLockBuffers;
};
