// SPDX-License-Identifier: GPL-3.0-or-later
// The sound tests' scratch folder, WAV builder, faulty file system and dialog fixture.
#include "audio_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

// Lets the sound tests run on real files in a temporary current directory, with file failures
// injected on request. Clips are written and read back by relative name, so the scratch folder
// must be current before any helper touches a file. FaultyFiles logs what is asked of it and
// forwards to the Posix file system, wrapping the files it opens so that reads are logged and
// writes can fail or fall short. Those wrappers keep references into it, so it must outlive them.
// The fixture's helpers drive the dialog and read the device's buffers back.
ScratchFolder::ScratchFolder() {
    char cwd[4096];
    m_previous = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    char pattern[] = "/tmp/quorvel-audio-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    // Without a folder of its own it stays where it is, and removes nothing at its end (never
    // the whole of /tmp, which other tests running beside it use).
    m_path = made ? made : "";
    EXPECT_TRUE(made && ::chdir(m_path.c_str()) == 0);
}

ScratchFolder::~ScratchFolder() {
    // Leaves the folder before deleting it, so the process never stands in a removed directory.
    if (::chdir(m_previous.c_str()) != 0)
        ADD_FAILURE() << "cannot return to " << m_previous;
    // The error_code overload keeps a file system error from throwing out of the destructor.
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // ASSERT returns from this function only, so the calling test runs on after a failure.
    ASSERT_TRUE(out.good()) << name;
}

Bytes ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& name) {
    return ::access(name.c_str(), F_OK) == 0;
}

Bytes WavFile(std::uint32_t lengthField, const Bytes& samples) {
    WavHeader header{};
    BuildWavHeader(lengthField, 11025, header);
    Bytes file(header.size() + samples.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(samples.begin(), samples.end(), file.begin() + header.size());
    return file;
}

Bytes Constant(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

Bytes Ramp(std::size_t count, std::uint8_t first, std::uint8_t step) {
    Bytes bytes(count);
    // Values wrap modulo 256: with first 1 and step 3, index 85 gives 256, stored as 0. An odd
    // step passes through all 256 values before repeating.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i * step);
    return bytes;
}

namespace {

class RecordingReader final : public CReadFile {
public:
    RecordingReader(std::unique_ptr<CReadFile> inner, std::vector<std::size_t>& sizes)
        : m_inner(std::move(inner)), m_sizes(sizes) {}
    std::int64_t Read(std::span<std::uint8_t> into) override {
        // Logs the size asked for, before the read, whatever the read then returns.
        m_sizes.push_back(into.size());
        return m_inner->Read(into);
    }

private:
    std::unique_ptr<CReadFile> m_inner;
    std::vector<std::size_t>& m_sizes;
};

class FaultyWriter final : public CWriteFile {
public:
    FaultyWriter(std::unique_ptr<CWriteFile> inner, const FaultyFiles& faults)
        : m_inner(std::move(inner)), m_faults(faults) {}
    std::int64_t Write(std::span<const std::uint8_t> bytes) override {
        // The count goes up on every call, so just one call per file fails and later ones go
        // through. With failWriteCall at 1, the second call writes nothing; the default -1 matches
        // no call.
        if (m_calls++ == m_faults.failWriteCall)
            return m_faults.failWriteResult;
        // A short write: with writePiece 4, a caller sending 10 bytes and resubmitting the rest
        // gets 4, 4 and 2 through.
        if (m_faults.writePiece > 0 && bytes.size() > m_faults.writePiece)
            bytes = bytes.first(m_faults.writePiece);
        return m_inner->Write(bytes);
    }
    // A close that fails leaves the file without its name, as the real one does.
    NameResult Close(const std::string& name) override {
        std::this_thread::sleep_for(m_faults.closeDelay);
        return m_faults.failClose ? NameResult::Failed : m_inner->Close(name);
    }

private:
    std::unique_ptr<CWriteFile> m_inner;
    // Held by reference, so a fault switched on while a file is open affects its next call.
    const FaultyFiles& m_faults;
    int m_calls = 0;
};

}  // namespace

std::unique_ptr<CReadFile> FaultyFiles::OpenForRead(const std::string& name) {
    opened.push_back(name);
    std::unique_ptr<CReadFile> inner = PosixFileSystem().OpenForRead(name);
    if (!inner)
        return nullptr;
    return std::make_unique<RecordingReader>(std::move(inner), readSizes);
}

CreateResult FaultyFiles::CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) {
    created.push_back(name);
    // Tested before failCreate, so Exists wins when both are set; neither touches the disk.
    if (everyNameExists)
        return CreateResult::Exists;
    if (failCreate)
        return CreateResult::Failed;
    std::unique_ptr<CWriteFile> inner;
    const CreateResult result = PosixFileSystem().CreateNew(name, inner);
    // The caller's pointer is set only on Created; otherwise it keeps what it held.
    if (result == CreateResult::Created)
        file = std::make_unique<FaultyWriter>(std::move(inner), *this);
    return result;
}

bool FaultyFiles::Remove(const std::string& name) {
    removed.push_back(name);
    return PosixFileSystem().Remove(name);
}

FileFault FaultyFiles::KeepText(const std::string& name, std::string_view text) {
    kept.push_back(name);
    return PosixFileSystem().KeepText(name, text);
}

void AudioFixture::WriteAmbience(const Bytes& samples, std::int32_t scene) {
    WriteBytes(std::string(SceneTable::fileNames[scene]) + ".WAV", WavFile(samples));
}

void AudioFixture::WriteEffect(std::int32_t effect, const Bytes& samples) {
    WriteBytes(EffectFile(effect), WavFile(samples));
}

std::string AudioFixture::EffectFile(std::int32_t effect) {
    return std::string(EffectTable::fileNames[effect]) + ".WAV";
}

void AudioFixture::ClickEffect(std::int32_t effect) {
    // The middle of the icon's cell; cells start one pixel outside the palette's rectangle.
    const CRect& palette = RegionTable[REGION_PALETTE];
    // Five cells to a row: effect 7 is column 2, row 1, and half a cell more reaches the middle.
    const CPoint at{palette.left - 1 + PALETTE_CELL * (effect % 5) + PALETTE_CELL / 2,
                    palette.top - 1 + PALETTE_CELL * (effect / 5) + PALETTE_CELL / 2};
    Post(WM_LBUTTONDOWN, at, MK_LBUTTON);
    Post(WM_LBUTTONUP, at);
    Pump();
}

void AudioFixture::PlaceSlot(std::int32_t s, std::int32_t effect, double start, double length) {
    ScoreSlot& slot = dialog->m_slots[s];
    slot.nEffect = effect;
    slot.dStartFraction = start;
    slot.dLengthFraction = length;
}

Bytes AudioFixture::Samples(int buffer) {
    // NumberOf answers -1 for no buffer, so an empty track reads as no samples.
    if (buffer < 0)
        return {};
    const auto state = device->State(buffer);
    return state ? state->samples : Bytes{};
}

int AudioFixture::NumberOf(const CSoundBuffer* buffer) const {
    if (!buffer)
        return -1;
    // Failed creations use up a number too, so the search runs over all creation calls and
    // compares addresses.
    for (int n = 0; n < static_cast<int>(device->Calls(CSoundCallKind::CreateSoundBuffer).size());
         ++n)
        if (device->Buffer(n) == buffer)
            return n;
    return -1;
}

Bytes AudioFixture::TheRecording() const {
    // The folder also holds the test's clips, so only names beginning with the recording prefix
    // are kept.
    const std::vector<std::string> names = folder.Names();
    std::vector<std::string> recordings;
    for (const std::string& name : names)
        if (name.rfind("QUORVEL", 0) == 0)
            recordings.push_back(name);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the size is
    // therefore tested again before indexing.
    EXPECT_EQ(recordings.size(), 1u);
    return recordings.size() == 1 ? ReadBytes(recordings[0]) : Bytes{};
}
