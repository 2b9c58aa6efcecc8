// SPDX-License-Identifier: GPL-3.0-or-later
// Record: the mixing arithmetic, the header, the numbered file that is never replaced and is
// whole or not there, and the exact bytes that a score mixes down to.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/score_dlg.h"
#include "audio_support.h"
#include "score/score_code.h"

namespace {

// Half the clip's deviation, rounded toward minus infinity, added with saturation: written
// here from the rule, apart from the program's code.
std::uint8_t Half(std::uint8_t mix, std::uint8_t clip) {
    const int deviation = static_cast<int>(clip) - 128;
    const int half = deviation >= 0 ? deviation / 2 : -((-deviation + 1) / 2);
    return static_cast<std::uint8_t>(std::min(255, std::max(0, mix + half)));
}

TEST(MixSample, ExamplesOfTheRule) {
    struct Case {
        std::uint8_t a, b, shift, result;
    };
    const Case cases[] = {
        {128, 128, 1, 128}, {128, 255, 1, 191}, {128, 0, 1, 64},    {128, 127, 1, 127},
        {128, 129, 1, 128}, {255, 255, 1, 255}, {0, 0, 1, 0},       {128, 125, 1, 126},
        {191, 255, 1, 254}, {254, 255, 1, 255}, {64, 0, 1, 0},      {10, 0, 1, 0},
        {200, 0, 0, 72},    {128, 0, 2, 96},    {250, 255, 0, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CScoreDlg::MixSample(c.a, c.b, c.shift), c.result)
            << int(c.a) << ", " << int(c.b) << " >> " << int(c.shift);
    // The whole range with shift 1 against the rule as written above.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(CScoreDlg::MixSample(a, b, 1), Half(a, b)) << a << ", " << b;
}

TEST(BuildWavHeader, CanonicalBytes) {
    WavHeader header;
    header.fill(0xAA);  // every byte must be written
    CScoreDlg::BuildWavHeader(1044, 11025, header);
    const WavHeader expected = {'R', 'I', 'F',  'F',  0x38, 0x04, 0,    0,    'W',  'A', 'V',
                                'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                1,   0,   0x11, 0x2B, 0,    0,    0x11, 0x2B, 0,    0,   1,
                                0,   8,   0,    'd',  'a',  't',  'a',  0x14, 0x04, 0,   0};
    EXPECT_EQ(header, expected);
    CScoreDlg::BuildWavHeader(0xFFFFFFDBu, 22050, header);  // wraps as the field's width does
    EXPECT_EQ(header[4], 0xFF);
    EXPECT_EQ(header[7], 0xFF);
    EXPECT_EQ(header[24], 0x22);
    EXPECT_EQ(header[25], 0x56);
}

class RecordTest : public AudioFixture {
protected:
    // A dialog whose ambience is `length` bytes long, with effects 0..3 as given.
    CScoreDlg& StartWith(std::uint32_t length) {
        if (length > 0)
            WriteAmbience(Ramp(length, 0, 7));
        return Start();
    }

    // Checks the header of a recording of L + 20 data bytes and returns its data.
    static Bytes DataOf(const Bytes& file, std::uint32_t backgroundBytes) {
        const std::uint32_t data = backgroundBytes + RENDER_SLACK_BYTES;
        EXPECT_EQ(file.size(), backgroundBytes + 64u);
        if (file.size() < 44)
            return {};
        WavHeader expected{};
        BuildWavHeader(data, 11025, expected);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
        return Bytes(file.begin() + 44, file.end());
    }
};

TEST_F(RecordTest, FileHeaderFieldsAndLength) {
    StartWith(1000);
    PlaceSlot(0, 0, 0.5, 0.25);
    WriteEffect(0, Ramp(10));
    Record();
    const Bytes file = ReadBytes("QUORVEL0.WAV");
    ASSERT_EQ(file.size(), 1064u);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                          file[at + 3] << 24);
    };
    auto u16 = [&](std::size_t at) { return file[at] | file[at + 1] << 8; };
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 1000u + 56);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 11025u);
    EXPECT_EQ(u32(28), 11025u);
    EXPECT_EQ(u16(32), 1);
    EXPECT_EQ(u16(34), 8);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(u32(40), 1000u + 20);
}

TEST_F(RecordTest, EmptyScoreWritesNothingAndUsesNoNumber) {
    StartWith(500);
    Record();
    EXPECT_TRUE(files.created.empty());
    EXPECT_EQ(dialog->m_wFileCounter, 0);
    EXPECT_TRUE(backend.MessageBoxes().empty());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"MARE.WAV"});
}

TEST_F(RecordTest, RecordingsAreNumberedFromZero) {
    StartWith(100);
    WriteEffect(3, Ramp(10));
    PlaceSlot(7, 3, 0.0, 1.0);
    Record();
    Record();
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"LION.WAV", "MARE.WAV", "QUORVEL0.WAV",
                                                        "QUORVEL1.WAV", "partiture"}));
    EXPECT_EQ(ReadBytes("QUORVEL0.WAV"), ReadBytes("QUORVEL1.WAV"));
    EXPECT_EQ(dialog->m_wFileCounter, 2);
    // Beside each, the code of the score it was recorded from.
    const std::string code = EncodeScore(0, dialog->m_slots) + "\n";
    for (const char* kept : {"partiture/QUORVEL0.txt", "partiture/QUORVEL1.txt"}) {
        const Bytes text = ReadBytes(kept);
        EXPECT_EQ(std::string(text.begin(), text.end()), code) << kept;
    }
}

TEST_F(RecordTest, ExistingRecordingIsNeverChanged) {
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    WriteBytes("QUORVEL0.WAV", earlier);
    WriteBytes("QUORVEL2.WAV", earlier);
    StartWith(100);
    PlaceSlot(0, 0, 0.0, 0.5);
    Record();
    Record();
    EXPECT_EQ(ReadBytes("QUORVEL0.WAV"), earlier);
    EXPECT_EQ(ReadBytes("QUORVEL2.WAV"), earlier);
    EXPECT_EQ(ReadBytes("QUORVEL1.WAV").size(), 164u);
    EXPECT_EQ(ReadBytes("QUORVEL3.WAV").size(), 164u);
    EXPECT_EQ(files.created, (std::vector<std::string>{"QUORVEL0.WAV", "QUORVEL1.WAV",
                                                       "QUORVEL2.WAV", "QUORVEL3.WAV"}));
    EXPECT_EQ(dialog->m_wFileCounter, 4);
    EXPECT_TRUE(backend.MessageBoxes().empty());
    EXPECT_TRUE(files.removed.empty());
}

struct WriteFault {
    const char* what;
    void (*inject)(FaultyFiles&);
};

const WriteFault WRITE_FAULTS[] = {
    {"create fails", [](FaultyFiles& f) { f.failCreate = true; }},
    {"header write fails",
     [](FaultyFiles& f) {
         f.failWriteCall = 0;
         f.failWriteResult = -1;
     }},
    {"header write takes nothing",
     [](FaultyFiles& f) {
         f.failWriteCall = 0;
         f.failWriteResult = 0;
     }},
    {"data write fails",
     [](FaultyFiles& f) {
         f.failWriteCall = 1;
         f.failWriteResult = -1;
     }},
    {"disk full in the data",
     [](FaultyFiles& f) {
         f.writePiece = 300;  // the data's third piece finds the disk full
         f.failWriteCall = 3;
         f.failWriteResult = 0;
     }},
    {"close fails", [](FaultyFiles& f) { f.failClose = true; }},
};

class WriteFaultTest : public RecordTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteFaultTest, ShowsOneMessageUsesTheNumberAndLeavesNoFile) {
    const WriteFault& fault = GetParam();
    StartWith(1000);
    PlaceSlot(2, 1, 0.1, 0.2);
    WriteEffect(1, Ramp(50));
    fault.inject(files);
    std::vector<std::string> presentWhileShown;
    backend.OnMessageBox([&](const CRecordedMessageBox&) { presentWhileShown = folder.Names(); });
    Record();

    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    const CRecordedMessageBox& box = backend.MessageBoxes()[0];
    EXPECT_EQ(box.text, "Errore di scrittura sul file");
    EXPECT_EQ(box.caption, "Errore");
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_TRUE(box.ownedByMainWindow);
    // The incomplete file is gone before the message shows. (A close that fails comes after
    // the score's code was kept for the number, which then names no recording.)
    const auto withoutCodes = [](std::vector<std::string> names) {
        std::erase(names, "partiture");
        return names;
    };
    const std::vector<std::string> clips = {"CANE.WAV", "MARE.WAV"};
    EXPECT_EQ(withoutCodes(presentWhileShown), clips);
    EXPECT_EQ(withoutCodes(folder.Names()), clips);
    EXPECT_TRUE(files.removed.empty()) << "nothing took a name that could be removed";
    EXPECT_EQ(dialog->m_wFileCounter, 1);

    // The dialog goes on, and the next recording takes the next number.
    files = FaultyFiles{};
    Record();
    EXPECT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(ReadBytes("QUORVEL1.WAV").size(), 1064u);
    EXPECT_FALSE(FileExists("QUORVEL0.WAV"));
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultTest, ::testing::ValuesIn(WRITE_FAULTS), CaseName());

TEST_F(RecordTest, DiskThatTakesSmallPiecesStillGetsTheWholeFile) {
    StartWith(1000);
    PlaceSlot(0, 0, 0.0, 1.0);
    WriteEffect(0, Ramp(77, 3, 5));
    Record();
    const Bytes whole = ReadBytes("QUORVEL0.WAV");
    ASSERT_EQ(whole.size(), 1064u);
    files.writePiece = 7;  // and one byte at a time for the header's first piece too
    Record();
    EXPECT_EQ(ReadBytes("QUORVEL1.WAV"), whole);
    files.writePiece = 1;
    Record();
    EXPECT_EQ(ReadBytes("QUORVEL2.WAV"), whole);
    EXPECT_TRUE(backend.MessageBoxes().empty());
}

// Every name answers "exists": the counter goes once round all 65536 numbers and gives up.
TEST_F(RecordTest, AllNumbersTakenIsAWriteFailure) {
    StartWith(100);
    PlaceSlot(0, 0, 0.0, 1.0);
    dialog->m_wFileCounter = 40000;
    files.everyNameExists = true;
    Record();
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text, "Errore di scrittura sul file");
    ASSERT_EQ(files.created.size(), 65536u);
    EXPECT_EQ(files.created.front(), "QUORVEL40000.WAV");
    EXPECT_EQ(files.created[25535], "QUORVEL65535.WAV");
    EXPECT_EQ(files.created[25536], "QUORVEL0.WAV");
    EXPECT_EQ(files.created.back(), "QUORVEL39999.WAV");
    EXPECT_TRUE(files.removed.empty());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"MARE.WAV"});
}

// Without the ambience a recording would be 20 bytes of silence: the box says why there is none.
TEST_F(RecordTest, NoAmbienceShowsWhyAndWritesNothingOrNothingAtAllWithAnEmptyScore) {
    StartWith(0);  // no MARE.WAV: the background length is 0
    ASSERT_EQ(dialog->m_dwBackgroundBytes, 0u);
    Record();  // an empty score keeps its silence
    EXPECT_TRUE(backend.MessageBoxes().empty());
    WriteEffect(0, Ramp(100));
    PlaceSlot(0, 0, 0.0, 1.0);
    Record();
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text,
              "Manca il suono di fondo della scena: la registrazione non si pu\xF2 fare.");
    EXPECT_EQ(backend.MessageBoxes()[0].caption, "Errore");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{EffectFile(0)});
    EXPECT_TRUE(files.created.empty());
    EXPECT_EQ(dialog->m_wFileCounter, 0);
}

// The slot's samples as the rules give them: the clip from the slot's start, repeated to fill
// the slot's count, mixed at half amplitude over what the block already holds.
void MixIn(Bytes& block, std::int64_t start, std::int64_t count, const Bytes& clip) {
    for (std::int64_t i = 0; i < count && !clip.empty(); ++i)
        if (start + i < static_cast<std::int64_t>(block.size()))
            block[start + i] = Half(block[start + i], clip[i % clip.size()]);
}

TEST_F(RecordTest, SlotMixesAtHalfAmplitudeRepeatingOrCuttingItsClip) {
    StartWith(1024);
    const Bytes clip = Ramp(100, 0, 3);  // covers the whole range, with wraps at byte 86
    WriteEffect(0, clip);
    struct Case {
        const char* what;
        double start, length;
        std::int64_t first, count;
    };
    const Case cases[] = {
        {"250 samples over 100 bytes: clip, clip, first 50", 0.125, 250.0 / 1024, 128, 250},
        {"30 samples over 100 bytes", 0.5, 30.0 / 1024, 512, 30},
        {"716.8 and 153.6 truncated toward zero", 0.7, 0.15, 716, 153},
        {"past the loop: kept into the slack", 0.875, 0.25, 896, 148},
        {"zero length", 0.25, 0.0, 0, 0},
        {"negative length", 0.25, -0.1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("QUORVEL0.WAV");
        dialog->m_wFileCounter = 0;
        PlaceSlot(0, 0, c.start, c.length);
        Record();
        Bytes expected = Constant(1044, 128);
        MixIn(expected, c.first, c.count, clip);
        EXPECT_EQ(DataOf(ReadBytes("QUORVEL0.WAV"), 1024), expected);
    }
    // The first case spelled out at its seams.
    PlaceSlot(0, 0, 0.125, 250.0 / 1024);
    std::filesystem::remove("QUORVEL0.WAV");
    dialog->m_wFileCounter = 0;
    Record();
    const Bytes data = DataOf(ReadBytes("QUORVEL0.WAV"), 1024);
    ASSERT_EQ(data.size(), 1044u);
    EXPECT_EQ(data[127], 128);
    EXPECT_EQ(data[128], Half(128, clip[0]));
    EXPECT_EQ(data[228], Half(128, clip[0]));
    EXPECT_EQ(data[328], Half(128, clip[0]));
    EXPECT_EQ(data[377], Half(128, clip[49]));
    EXPECT_EQ(data[378], 128);
}

TEST_F(RecordTest, OverlappingSlotsAllAddInSlotOrderWithSaturation) {
    StartWith(1024);
    WriteEffect(0, Constant(10, 255));
    WriteEffect(1, Constant(10, 0));
    struct Case {
        const char* what;
        std::vector<std::int32_t> effects;  // slots 0.. in order
        std::vector<std::uint8_t> levels;   // the overlap after each added slot
    };
    const Case cases[] = {
        {"full scale three times", {0, 0, 0}, {191, 254, 255}},
        {"zero three times", {1, 1, 1}, {64, 0, 0}},
        {"saturation makes the order matter", {0, 0, 0, 1}, {191, 254, 255, 191}},
        {"the same four the other way", {1, 0, 0, 0}, {64, 127, 190, 253}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
            dialog->m_slots[s].nEffect = -1;
        for (std::size_t k = 0; k < c.effects.size(); ++k)
            PlaceSlot(static_cast<std::int32_t>(k), c.effects[k], 0.25, 0.25);
        std::filesystem::remove("QUORVEL0.WAV");
        dialog->m_wFileCounter = 0;
        Record();
        const Bytes data = DataOf(ReadBytes("QUORVEL0.WAV"), 1024);
        ASSERT_EQ(data.size(), 1044u);
        EXPECT_EQ(data[255], 128);
        EXPECT_EQ(data[256], c.levels.back());
        EXPECT_EQ(data[511], c.levels.back());
        EXPECT_EQ(data[512], 128);
    }
    // Two slots of one track overlapping in part: both contribute where they meet.
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        dialog->m_slots[s].nEffect = -1;
    PlaceSlot(0, 0, 0.25, 0.25);   // 256..511
    PlaceSlot(1, 1, 0.375, 0.25);  // 384..639
    std::filesystem::remove("QUORVEL0.WAV");
    dialog->m_wFileCounter = 0;
    Record();
    const Bytes data = DataOf(ReadBytes("QUORVEL0.WAV"), 1024);
    ASSERT_EQ(data.size(), 1044u);
    EXPECT_EQ(data[300], 191);
    EXPECT_EQ(data[400], 127);
    EXPECT_EQ(data[600], 64);
}

// The fractions of the slots' first places, truncated toward zero with L = 900: column 0 covers
// samples 2 to 226, column 1 starts at 452.
TEST_F(RecordTest, TruncationTowardZeroAtTheInitialPlaces) {
    StartWith(900);
    WriteEffect(0, Constant(5, 255));
    dialog->m_slots[0].nEffect = 0;
    dialog->m_slots[1].nEffect = 0;
    Record();
    Bytes expected = Constant(920, 128);
    std::fill(expected.begin() + 2, expected.begin() + 227, 191);
    std::fill(expected.begin() + 452, expected.begin() + 677, 191);
    EXPECT_EQ(DataOf(ReadBytes("QUORVEL0.WAV"), 900), expected);
}

// A slot whose clip cannot be read still counts: the file holds silence.
TEST_F(RecordTest, UnreadableClipsStillWriteAFileOfSilence) {
    StartWith(300);
    PlaceSlot(4, 9, 0.1, 0.5);                         // CARSKIDS.WAV is not there
    WriteBytes(EffectFile(10), WavFile(0, Ramp(20)));  // a length field of 0
    PlaceSlot(5, 10, 0.0, 1.0);
    Record();
    EXPECT_EQ(DataOf(ReadBytes("QUORVEL0.WAV"), 300), Constant(320, 128));
    EXPECT_TRUE(backend.MessageBoxes().empty());
}

// Recording leaves the sound alone: the ambience and the playing tracks go on.
TEST_F(RecordTest, RecordingWhileListeningDisturbsNothing) {
    StartWith(500);
    WriteEffect(0, Ramp(40));
    PlaceSlot(0, 0, 0.0, 0.5);
    Listen();
    const std::size_t calls = device->Calls().size();
    Record();
    EXPECT_EQ(device->Calls().size(), calls);
    EXPECT_EQ(dialog->m_bPlaying, 1);
    EXPECT_EQ(ReadBytes("QUORVEL0.WAV").size(), 564u);
}

}  // namespace
