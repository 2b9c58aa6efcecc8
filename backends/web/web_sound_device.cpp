// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's sound device.
//
// Implemented: the in-memory device's contract (memory_sound_device.h), pulled by the page's
// Web Audio node at 11025 Hz in periods of 512 frames of unsigned 8-bit mono; the page turns
// the samples into the browser's format after the mixer and, with tap=1, keeps a copy of every
// block for tests. While the device's only playing buffer loops (the ambience alone), the page
// plays that loop with a native node of its own and pulls nothing, so that an idle page costs
// no callbacks; any change to the buffers has it take the loop back, the mix going on from the
// sample the loop had reached. The page pulls on the one thread the program runs on too,
// between two of the page's events: the program is then asleep in one of its waits (for an
// event, a message box, the storage) and never inside a Lock, so the device's lock has nothing
// to exclude. The page's autoplay rule may hold the output until a click; the buffers play from
// the first block the browser pulls. Missing: choosing an output.
#include "backends/web/web_sound_device.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "framework/memory_sound_device.h"

namespace {

constexpr int PERIOD_FRAMES = 512;

class CNoSoundLock final : public CSoundLock {
public:
    void Lock() override {}
    void Unlock() override {}
};

// clang-format off
EM_JS(int, web_open_sound, (void* device, void* block, int frames, int rate, void* loop),
      { return Module.page.openSound(device, block, frames, rate, loop) ? 1 : 0; });
EM_JS(void, web_close_sound, (), { Module.page.closeSound(); });
EM_JS(void, web_sound_changed, (), { Module.page.soundChanged(); });
// clang-format on

// The loop handed to the page: where its bytes are, how many, the position to go on from and
// the stamp of their last write.
struct CPageLoop {
    std::uint32_t samples = 0;
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    std::uint32_t written = 0;
};

class CWebSoundDevice final : public CSoundDevice {
public:
    CWebSoundDevice() : m_memory(m_lock), m_block(PERIOD_FRAMES, 128) {
        m_memory.SetChangeListener([] { web_sound_changed(); });
    }
    ~CWebSoundDevice() override {
        if (m_open)
            web_close_sound();
    }
    CWebSoundDevice(const CWebSoundDevice&) = delete;
    CWebSoundDevice& operator=(const CWebSoundDevice&) = delete;

    bool Open() {
        m_open = web_open_sound(this, m_block.data(), PERIOD_FRAMES, static_cast<int>(SOUND_RATE),
                                &m_loop) != 0;
        return m_open;
    }
    bool SetCooperativeLevel(CWnd* window, std::uint32_t level) override {
        return m_memory.SetCooperativeLevel(window, level);
    }
    bool CreateSoundBuffer(const SoundBufferDesc& desc, CSoundBuffer** buffer) override {
        return m_memory.CreateSoundBuffer(desc, buffer);
    }
    // The page's pull: the next period into the block it was given.
    void MixPeriod() { m_memory.MixLocked(m_block); }
    // The loop the page may play itself, into the place it was given; false for none.
    bool HandOutLoop() {
        const auto loop = m_memory.HandOutLoop();
        if (!loop)
            return false;
        m_loop = {
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(loop->samples.data())),
            static_cast<std::uint32_t>(loop->samples.size()), loop->position, loop->written};
        return true;
    }
    void TakeBackLoop(std::uint32_t position) { m_memory.TakeBackLoop(position); }

private:
    CNoSoundLock m_lock;  // before m_memory, which uses it to its end
    CMemorySoundDevice m_memory;
    std::vector<std::uint8_t> m_block;
    CPageLoop m_loop;
    bool m_open = false;
};

}  // namespace

// Called by the page's audio node for each period; not on the program's asleep stack, and it
// never sleeps itself.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_mix_period(void* device) {
    static_cast<CWebSoundDevice*>(device)->MixPeriod();
}

extern "C" EMSCRIPTEN_KEEPALIVE int quorvel_hand_out_loop(void* device) {
    return static_cast<CWebSoundDevice*>(device)->HandOutLoop() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_take_back_loop(void* device, std::uint32_t position) {
    static_cast<CWebSoundDevice*>(device)->TakeBackLoop(position);
}

std::unique_ptr<CSoundDevice> CreateWebSoundDevice() {
    auto device = std::make_unique<CWebSoundDevice>();
    if (!device->Open())
        return nullptr;
    return device;
}
