// SPDX-License-Identifier: GPL-3.0-or-later
// The test backend's sound device: records each call, refuses what the test asked it to, and
// passes the rest to the in-memory device.
#include "backends/headless/headless_sound_device.h"

// A buffer as the program sees it: records and refuses, then forwards to the in-memory buffer.
class CHeadlessSoundDevice::CBuffer final : public CSoundBuffer {
public:
    // Borrows the in-memory buffer by reference and doesn't delete it itself; Release gives it
    // back to the device that made it.
    CBuffer(CHeadlessSoundDevice& device, int number, CSoundBuffer& inner)
        : m_device(device), m_number(number), m_inner(inner) {}

    // A refused lock never reaches the in-memory buffer, yet it is recorded like a granted one,
    // with a false result and empty regions.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t** region1,
              std::uint32_t* size1, std::uint8_t** region2, std::uint32_t* size2,
              std::uint32_t flags) override {
        CSoundCall call = Call(CSoundCallKind::Lock);
        call.offset = offset;
        call.bytes = bytes;
        call.flags = flags;
        // Counted over the whole device, refused locks included, so a number in m_failLockCalls
        // picks one lock whichever buffer it falls on.
        const int lockNumber = m_device.m_locks++;
        if (m_device.m_failLockCalls.contains(lockNumber) ||
            m_device.m_failLockBuffers.contains(m_number)) {
            // A refusal clears the caller's outputs, so no region left from an earlier lock can be
            // taken for a new one. Any of the four pointers may be null.
            if (region1)
                *region1 = nullptr;
            if (size1)
                *size1 = 0;
            if (region2)
                *region2 = nullptr;
            if (size2)
                *size2 = 0;
            call.result = false;
        } else {
            call.result = m_inner.Lock(offset, bytes, region1, size1, region2, size2, flags);
        }
        // Read after the outcome is settled, so that the record holds what the caller received.
        call.region1 = region1 ? *region1 : nullptr;
        call.size1 = size1 ? *size1 : 0;
        call.region2 = region2 ? *region2 : nullptr;
        call.size2 = size2 ? *size2 : 0;
        m_device.Record(call);
        return call.result;
    }

    bool Unlock(std::uint8_t* region1, std::uint32_t size1, std::uint8_t* region2,
                std::uint32_t size2) override {
        CSoundCall call = Call(CSoundCallKind::Unlock);
        call.region1 = region1;
        call.size1 = size1;
        call.region2 = region2;
        call.size2 = size2;
        call.result = m_inner.Unlock(region1, size1, region2, size2);
        m_device.Record(call);
        return call.result;
    }

    bool SetCurrentPosition(std::uint32_t position) override {
        CSoundCall call = Call(CSoundCallKind::SetCurrentPosition);
        call.position = position;
        call.result = m_inner.SetCurrentPosition(position);
        m_device.Record(call);
        return call.result;
    }

    // Not recorded: it changes nothing, and the presentation asks it for every frame.
    bool GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
        return m_inner.GetCurrentPosition(play, write);
    }

    bool Play(std::uint32_t reserved1, std::uint32_t priority, std::uint32_t flags) override {
        CSoundCall call = Call(CSoundCallKind::Play);
        call.reserved1 = reserved1;
        call.priority = priority;
        call.flags = flags;
        call.result = m_inner.Play(reserved1, priority, flags);
        m_device.Record(call);
        return call.result;
    }

    bool Stop() override {
        CSoundCall call = Call(CSoundCallKind::Stop);
        call.result = m_inner.Stop();
        m_device.Record(call);
        return call.result;
    }

    // The order matters: the call is recorded and the inner buffer released while this object
    // still exists. Forget then destroys it, so nothing after that may touch a member.
    void Release() override {
        CSoundCall call = Call(CSoundCallKind::Release);
        call.result = true;
        m_device.Record(call);
        m_inner.Release();
        m_device.Forget(m_number);  // deletes this
    }

    CSoundBuffer& Inner() const { return m_inner; }

private:
    // Fields that a kind of call doesn't use keep their defaults in the record.
    CSoundCall Call(CSoundCallKind kind) const {
        CSoundCall call;
        call.kind = kind;
        call.buffer = m_number;
        return call;
    }

    CHeadlessSoundDevice& m_device;
    int m_number;
    CSoundBuffer& m_inner;
};

CHeadlessSoundDevice::CHeadlessSoundDevice() : m_device(m_lock) {
    // The delay is read from m_outputDelay whenever the function is called, so a later change to
    // it counts. The function holds this, so the object must stay at its address.
    m_device.SetOutputDelay([this] { return m_outputDelay; });
}

CHeadlessSoundDevice::~CHeadlessSoundDevice() = default;

bool CHeadlessSoundDevice::SetCooperativeLevel(CWnd* window, std::uint32_t level) {
    CSoundCall call;
    call.kind = CSoundCallKind::SetCooperativeLevel;
    call.window = window;
    call.level = level;
    // A refusal set by the test stops here, and the in-memory device isn't told of the level.
    call.result = !m_refuseLevel && m_device.SetCooperativeLevel(window, level);
    Record(call);
    return call.result;
}

// Buffers are numbered from 0 by creation call. If the preview is 0, the ambience 1 and the four
// tracks 2 to 5, a second Listen makes 6 to 9.
bool CHeadlessSoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) {
    CSoundCall call;
    call.kind = CSoundCallKind::CreateSoundBuffer;
    // Taken before the entry is added, so it is also that entry's index in m_buffers.
    call.buffer = static_cast<int>(m_buffers.size());
    call.desc = desc;
    // The format belongs to the caller and may be gone once the call returns, as the local one in
    // CreateBuffers is. The record keeps a copy instead of the pointer.
    call.desc.format = nullptr;
    if (desc.format)
        call.format = *desc.format;

    // Stays null on a refusal, and this pointer, not the in-memory device's return value, decides
    // the result.
    CSoundBuffer* inner = nullptr;
    const bool refused =
        m_failCreateCalls.contains(call.buffer) || m_failCreateSizes.contains(desc.bufferBytes);
    if (!refused)
        m_device.CreateSoundBuffer(desc, &inner);
    // Numbers follow the calls, so an entry is kept for a failed one as well.
    m_buffers.push_back(inner ? std::make_unique<CBuffer>(*this, call.buffer, *inner) : nullptr);
    call.result = inner != nullptr;
    Record(call);
    // Null after a failure, since the entry just added is then empty.
    if (buffer)
        *buffer = m_buffers.back().get();
    return call.result;
}

std::vector<std::uint8_t> CHeadlessSoundDevice::Pull(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    m_device.Render(out);
    return out;
}

// Copies, in the order of m_calls, so calls recorded later don't alter a list already taken.
std::vector<CSoundCall> CHeadlessSoundDevice::Calls(CSoundCallKind kind) const {
    std::vector<CSoundCall> calls;
    for (const CSoundCall& call : m_calls)
        if (call.kind == kind)
            calls.push_back(call);
    return calls;
}

// Null for a number not yet given out, a creation that failed or a buffer since released.
CSoundBuffer* CHeadlessSoundDevice::Buffer(int buffer) const {
    if (buffer < 0 || buffer >= static_cast<int>(m_buffers.size()))
        return nullptr;
    return m_buffers[buffer].get();
}

std::optional<CSoundBufferState> CHeadlessSoundDevice::State(int buffer) {
    // The cast holds because CreateSoundBuffer puts only CBuffer objects in m_buffers.
    const CBuffer* wrapper = static_cast<const CBuffer*>(Buffer(buffer));
    if (!wrapper)
        return std::nullopt;
    // The in-memory device made the inner buffer and doesn't know the wrapper, so it is asked
    // about the inner one.
    return m_device.Inspect(&wrapper->Inner());
}

void CHeadlessSoundDevice::Forget(int buffer) {
    // The entry is emptied, not erased: erasing it would shift the later buffers' numbers and give
    // a used number to the next creation.
    m_buffers[buffer].reset();
}
