// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's sound device.
//
// Implemented: the in-memory device's contract (memory_sound_device.h) with the mixing done in
// the page's sound worklet by the framework's own mixer (mixer_module.cpp), at 11025 Hz, 8-bit
// mono. Each buffer's bytes live here, where the program locks and writes them, and in the
// worklet, which plays them: every Unlock sends the bytes written, and Play, Stop,
// SetCurrentPosition and Release go as commands; the page sends the commands of one of the
// program's handlers together, stamped with the sample of the stream at which they take effect
// (the first one not yet mixed, where that has passed), and the worklet applies them together.
// GetCurrentPosition reads the page's copy of each buffer's state, kept on the output's frame
// clock and mended by what the worklet reports. The page's autoplay rule may hold the output
// until a click; the buffers play from its first sample. Missing: choosing an output.
#include "backends/web/web_sound_device.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "framework/memory_sound_device.h"
#include "framework/sound_format.h"
#include "framework/sound_mixer.h"

namespace {

// clang-format off
EM_JS(int, web_open_sound, (int rate), { return Module.page.openSound(rate) ? 1 : 0; });
EM_JS(void, web_close_sound, (), { Module.page.closeSound(); });
EM_JS(void, web_sound_command, (const char* kind, int id, int a), {
    Module.page.soundCommand(UTF8ToString(kind), id, a >>> 0);
});
EM_JS(void, web_sound_write, (int id, std::uint32_t offset, const std::uint8_t* bytes, std::uint32_t n), {
    Module.page.soundCommand('write', id, offset >>> 0, HEAPU8.slice(bytes, bytes + (n >>> 0)));
});
EM_JS(int, web_sound_position, (int id, std::uint32_t* out), {
    const at = Module.page.soundPosition(id);
    if (!at)
        return 0;
    HEAPU32.set(at, out >> 2);
    return 1;
});
// clang-format on

class CWebSoundDevice;

class CWebSoundBuffer final : public CSoundBuffer {
public:
    CWebSoundBuffer(CWebSoundDevice& device, int id, std::vector<std::uint8_t> samples)
        : m_device(device), m_id(id), m_samples(std::move(samples)) {}

    bool Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t** region1,
              std::uint32_t* size1, std::uint8_t** region2, std::uint32_t* size2,
              std::uint32_t flags) override {
        if (!LockOnePiece(m_samples.data(), m_samples.size(), m_locked, offset, bytes, region1,
                          size1, region2, size2, flags))
            return false;
        m_locked = true;
        m_offset = offset;
        m_bytes = bytes;
        return true;
    }

    bool Unlock(std::uint8_t* region1, std::uint32_t size1, std::uint8_t* region2,
                std::uint32_t size2) override {
        if (!m_locked)
            return false;
        m_locked = false;
        web_sound_write(m_id, m_offset, m_samples.data() + m_offset, m_bytes);
        return region1 == m_samples.data() + m_offset && size1 == m_bytes && !region2 && size2 == 0;
    }

    bool SetCurrentPosition(std::uint32_t position) override {
        web_sound_command("position", m_id, static_cast<int>(position));
        return true;
    }

    bool GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
        std::uint32_t at[2] = {};
        if (!web_sound_position(m_id, at))
            return false;
        if (play)
            *play = at[0];
        if (write)
            *write = at[1];
        return true;
    }

    bool Play(std::uint32_t, std::uint32_t, std::uint32_t flags) override {
        web_sound_command("play", m_id, (flags & DSBPLAY_LOOPING) != 0 ? 1 : 0);
        return true;
    }

    bool Stop() override {
        web_sound_command("stop", m_id, 0);
        return true;
    }

    void Release() override;

private:
    CWebSoundDevice& m_device;
    int m_id;
    std::vector<std::uint8_t> m_samples;
    bool m_locked = false;
    std::uint32_t m_offset = 0;
    std::uint32_t m_bytes = 0;
};

class CWebSoundDevice final : public CSoundDevice {
public:
    CWebSoundDevice() = default;
    ~CWebSoundDevice() override {
        if (m_open)
            web_close_sound();
    }
    CWebSoundDevice(const CWebSoundDevice&) = delete;
    CWebSoundDevice& operator=(const CWebSoundDevice&) = delete;

    bool Open() {
        m_open = web_open_sound(static_cast<int>(SOUND_RATE)) != 0;
        return m_open;
    }

    // Nothing to share with other programs: every level is accepted.
    bool SetCooperativeLevel(CWnd*, std::uint32_t) override { return true; }

    bool CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) override {
        if (!buffer)
            return false;
        *buffer = nullptr;
        if (!IsDeviceFormat(desc.format, SOUND_RATE) || desc.bufferBytes == 0 ||
            m_buffers.size() >= CSoundMixer::MAX_VOICES)
            return false;
        try {
            std::vector<std::uint8_t> samples(desc.bufferBytes, std::uint8_t{128});
            m_buffers.push_back(
                std::make_unique<CWebSoundBuffer>(*this, m_nextId, std::move(samples)));
        } catch (const std::bad_alloc&) {
            return false;
        }
        web_sound_command("create", m_nextId, static_cast<int>(desc.bufferBytes));
        ++m_nextId;
        *buffer = m_buffers.back().get();
        return true;
    }

    void Destroy(CWebSoundBuffer* buffer, int id) {
        web_sound_command("release", id, 0);
        std::erase_if(m_buffers, [buffer](const auto& own) { return own.get() == buffer; });
    }

private:
    std::vector<std::unique_ptr<CWebSoundBuffer>> m_buffers;
    int m_nextId = 0;
    bool m_open = false;
};

void CWebSoundBuffer::Release() {
    m_device.Destroy(this, m_id);
}

}  // namespace

std::unique_ptr<CSoundDevice> CreateWebSoundDevice() {
    auto device = std::make_unique<CWebSoundDevice>();
    if (!device->Open())
        return nullptr;
    return device;
}
