// SPDX-License-Identifier: GPL-3.0-or-later
// The clip reader against damaged and unusual files: what loads, what it holds, which reads it
// makes, that every file is closed again, and that a damaged length allocates nothing large.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "alloc_probe.h"
#include "app/score_dlg.h"
#include "audio/wave_clip.h"
#include "audio_support.h"

namespace {

constexpr const char* NAME = "CLIP.WAV";

void PutU32(Bytes& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU16(Bytes& file, std::size_t at, std::uint16_t v) {
    file[at] = static_cast<std::uint8_t>(v);
    file[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// True when nobody holds the file open under a lock: the reader closed it.
bool CanLockExclusively(const char* name) {
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

struct ClipCase {
    const char* what;
    std::function<Bytes()> file;  // nothing written when it yields an empty file
    bool loads;
    std::uint32_t length;                // GetLength when it loads
    std::function<Bytes()> data;         // the whole block when it loads
    std::vector<std::size_t> readSizes;  // every read the reader asked for
};

// 16-bit stereo 22050 Hz, in the fields that a canonical header carries.
Bytes SixteenBitStereo() {
    Bytes file = WavFile(Ramp(40));
    PutU16(file, 20, 1);
    PutU16(file, 22, 2);
    PutU32(file, 24, 22050);
    PutU32(file, 28, 88200);
    PutU16(file, 32, 4);
    PutU16(file, 34, 16);
    return file;
}

// A format chunk of 18 bytes: "data" at 38 and its length at 42, so that bytes 40..43 hold
// "ta" and the low half of the length (100): 0x00646174.
Bytes DataAfterLongerFormat() {
    Bytes file = WavFile(Ramp(16));
    file.resize(38);
    PutU32(file, 16, 18);
    PutU16(file, 36, 0);
    const char* id = "data";
    file.insert(file.end(), id, id + 4);
    file.insert(file.end(), {100, 0, 0, 0});
    return Concat(file, Ramp(100, 7));
}

Bytes NotLoadedBlock() {
    return {};
}

const ClipCase CLIP_CASES[] = {
    {"missing file", [] { return Bytes{}; }, false, 0, NotLoadedBlock, {}},
    {"header only", [] { return WavFile(900, {}); }, false, 0, NotLoadedBlock, {44, 900}},
    {"header cut at 43 bytes",
     [] {
         Bytes file = WavFile(Ramp(10));
         file.resize(43);
         return file;
     },
     false,
     0,
     NotLoadedBlock,
     {44}},
    {"length field 0 with bytes after it",
     [] { return WavFile(0, Ramp(100)); },
     false,
     0,
     NotLoadedBlock,
     {44}},
    {"short data: 600 of 900 bytes",
     [] { return WavFile(900, Ramp(600, 3)); },
     true,
     900,
     [] { return Concat(Ramp(600, 3), Constant(300, 128)); },
     {44, 900}},
    {"one byte of data of 900",
     [] { return WavFile(900, {7}); },
     true,
     900,
     [] { return Concat({7}, Constant(899, 128)); },
     {44, 900}},
    {"further chunks after the data",
     [] {
         Bytes list = {'L', 'I', 'S', 'T', 8, 0, 0, 0, 'I', 'N', 'F', 'O', 1, 2, 3, 4};
         return Concat(WavFile(Ramp(100, 5)), list);
     },
     true,
     100,
     [] { return Ramp(100, 5); },
     {44, 100}},
    {"wrong identifiers",
     [] {
         Bytes file = WavFile(Ramp(50));
         for (std::size_t at : {0u, 8u, 12u, 36u})
             std::memcpy(&file[at], "XXXX", 4);
         PutU32(file, 4, 12345);
         PutU32(file, 16, 99);
         return file;
     },
     true,
     50,
     [] { return Ramp(50); },
     {44, 50}},
    {"data chunk not at 44",
     DataAfterLongerFormat,
     true,
     0x00646174,
     [] {
         return Concat(Concat({0, 0}, Ramp(100, 7)), Constant(0x00646174 - 102, 128));
     },
     {44, 0x00646174}},
    {"length just above the largest block",
     [] { return WavFile(MAX_SOUND_BYTES + 1, Ramp(10)); },
     false,
     0,
     NotLoadedBlock,
     {44}},
    {"length 0xFFFFFFFF",
     [] { return WavFile(0xFFFFFFFFu, Ramp(10)); },
     false,
     0,
     NotLoadedBlock,
     {44}},
    {"length of exactly the largest block",
     [] { return WavFile(MAX_SOUND_BYTES, Ramp(10)); },
     true,
     MAX_SOUND_BYTES,
     [] { return Concat(Ramp(10), Constant(MAX_SOUND_BYTES - 10, 128)); },
     {44, MAX_SOUND_BYTES}},
    {"16-bit stereo 22050 Hz", SixteenBitStereo, true, 40, [] { return Ramp(40); }, {44, 40}},
};

class WaveClipTest : public ::testing::TestWithParam<ClipCase> {
protected:
    ScratchFolder folder;
    FaultyFiles files;
};

TEST_P(WaveClipTest, LoadsOrFailsAsTheFileDeserves) {
    const ClipCase& c = GetParam();
    const Bytes file = c.file();
    if (!file.empty())
        WriteBytes(NAME, file);
    const int descriptors = OpenDescriptors();

    ResetLargestArrayAllocation();
    const CWaveClip clip(NAME, files);
    EXPECT_EQ(clip.IsLoaded(), c.loads ? 1 : 0);
    EXPECT_EQ(clip.GetLength(), c.length);
    EXPECT_EQ(files.readSizes, c.readSizes);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "the file is still open";
    if (!file.empty()) {
        EXPECT_TRUE(CanLockExclusively(NAME)) << "the reader still holds its lock";
    }
    if (!c.loads) {
        EXPECT_EQ(clip.GetData(), nullptr);
        // A failure before the data read allocates nothing at all; a header-only file may
        // have asked for its (small) block.
        EXPECT_LE(LargestArrayAllocation(), 1000u);
        return;
    }
    ASSERT_NE(clip.GetData(), nullptr);
    const Bytes expected = c.data();
    ASSERT_EQ(expected.size(), c.length);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), clip.GetData()));

    // The format fields are copied as the header states them, whatever they say.
    const WaveFormat& f = clip.Format();
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    EXPECT_EQ(f.formatTag, u16(20));
    EXPECT_EQ(f.channels, u16(22));
    EXPECT_EQ(f.samplesPerSecond, u32(24));
    EXPECT_EQ(f.averageBytesPerSecond, u32(28));
    EXPECT_EQ(f.blockAlign, u16(32));
    EXPECT_EQ(f.bitsPerSample, u16(34));
    EXPECT_EQ(f.extraSize, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveClipTest, ::testing::ValuesIn(CLIP_CASES), CaseName());

// A failed load closes the file: the second load fails for the same reason, reading the
// same two requests again, rather than because the first still holds it.
TEST(WaveClip, HeaderOnlyFailsTheSameWayTwice) {
    ScratchFolder folder;
    FaultyFiles files;
    WriteBytes(NAME, WavFile(900, {}));
    EXPECT_EQ(CWaveClip(NAME, files).IsLoaded(), 0);
    EXPECT_EQ(CWaveClip(NAME, files).IsLoaded(), 0);
    EXPECT_EQ(files.opened.size(), 2u);
    EXPECT_EQ(files.readSizes, (std::vector<std::size_t>{44, 900, 44, 900}));
}

TEST(WaveClip, FileLockedByAnotherOpenerDoesNotLoad) {
    ScratchFolder folder;
    WriteBytes(NAME, WavFile(Ramp(100)));
    const int fd = ::open(NAME, O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const CWaveClip locked(NAME, PosixFileSystem());
    EXPECT_EQ(locked.IsLoaded(), 0);
    EXPECT_EQ(locked.GetData(), nullptr);
    EXPECT_EQ(locked.GetLength(), 0u);
    ::close(fd);  // once the other opener lets go, the same file loads
    EXPECT_EQ(CWaveClip(NAME, PosixFileSystem()).IsLoaded(), 1);
}

TEST(WaveClip, TwoLoadsInARowEachReadTheFile) {
    ScratchFolder folder;
    FaultyFiles files;
    WriteBytes(NAME, WavFile(Ramp(300, 9)));
    const CWaveClip first(NAME, files);
    const CWaveClip second(NAME, files);  // the first is still alive, its file closed
    ASSERT_EQ(first.IsLoaded(), 1);
    ASSERT_EQ(second.IsLoaded(), 1);
    EXPECT_NE(first.GetData(), second.GetData());
    EXPECT_TRUE(std::equal(first.GetData(), first.GetData() + 300, second.GetData()));
    EXPECT_EQ(files.readSizes, (std::vector<std::size_t>{44, 300, 44, 300}));
}

// Something that is not a plain file under the clip's name does not load, and a FIFO with no
// writer does not hang the program in its open.
TEST(WaveClip, NotAPlainFileDoesNotLoad) {
    for (const bool fifo : {false, true}) {
        ScratchFolder folder;
        if (fifo)
            ASSERT_EQ(::mkfifo(NAME, 0644), 0);
        else
            std::filesystem::create_directory(NAME);
        const CWaveClip clip(NAME, PosixFileSystem());
        EXPECT_EQ(clip.IsLoaded(), 0) << (fifo ? "FIFO" : "folder");
        EXPECT_EQ(clip.GetData(), nullptr);
        EXPECT_EQ(clip.GetLength(), 0u);
    }
}

}  // namespace
