// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the clip reader: each input is the whole of a WAV file, served from
// memory. A load must either fail with no data or hold the header's length, the file's bytes
// after the header and silence after those; the sanitizer catches any read or write outside.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "app/score_dlg.h"
#include "audio/wave_clip.h"
#include "framework/file_system.h"
#include "fuzz_check.h"

namespace {

class MemoryReader final : public CReadFile {
public:
    explicit MemoryReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::int64_t Read(std::span<std::uint8_t> into) override {
        const std::size_t n = std::min(into.size(), m_bytes.size());
        std::memcpy(into.data(), m_bytes.data(), n);
        m_bytes = m_bytes.subspan(n);
        return static_cast<std::int64_t>(n);
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

class OneFile final : public CFileSystem {
public:
    explicit OneFile(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::unique_ptr<CReadFile> OpenForRead(const std::string&) override {
        return std::make_unique<MemoryReader>(m_bytes);
    }
    CreateResult CreateNew(const std::string&, std::unique_ptr<CWriteFile>&) override {
        return CreateResult::Failed;
    }
    bool Remove(const std::string&) override { return false; }

private:
    std::span<const std::uint8_t> m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    OneFile files(file);
    const CWaveClip clip("FUZZ.WAV", files);
    if (!clip.IsLoaded()) {
        Check(clip.GetData() == nullptr && clip.GetLength() == 0);
        return 0;
    }
    Check(size > 44);
    const std::uint32_t length = clip.GetLength();
    const std::uint32_t field =
        data[40] | data[41] << 8 | data[42] << 16 | static_cast<std::uint32_t>(data[43]) << 24;
    Check(length == field && length >= 1 && length <= MAX_SOUND_BYTES);
    Check(clip.GetData() != nullptr);
    const std::size_t delivered = std::min<std::size_t>(length, size - 44);
    Check(std::memcmp(clip.GetData(), data + 44, delivered) == 0);
    // Silence after the delivered bytes: checked at both ends of the gap, which is where a
    // fill that starts or stops in the wrong place shows, so that a 16 MiB clip stays quick.
    constexpr std::size_t EDGE = 65536;
    for (std::size_t i = delivered; i < length; ++i) {
        if (i == delivered + EDGE && length - i > EDGE)
            i = length - EDGE;
        Check(clip.GetData()[i] == 128);
    }
    Check(clip.Format().formatTag == (data[20] | data[21] << 8));
    Check(clip.Format().bitsPerSample == (data[34] | data[35] << 8));
    Check(clip.Format().extraSize == 0);
    return 0;
}
