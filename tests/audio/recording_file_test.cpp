// SPDX-License-Identifier: GPL-3.0-or-later
// A recording is whole or nothing on the real file system: written under a temporary name and
// only then given its own, never replacing a file; kept texts replace theirs whole; leftovers
// of a program that died go at the next start, and a recording killed at any moment leaves the
// whole file or none under its name.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "audio_support.h"
#include "class_folder/kept_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool IsTemp(const std::string& name) {
    return name.starts_with(".quorvel-");
}

std::vector<std::string> TempsIn(const std::string& folder) {
    std::vector<std::string> temps;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (IsTemp(entry.path().filename().string()))
                temps.push_back(entry.path().string());
    return temps;
}

bool WriteAllOf(CWriteFile& file, const Bytes& bytes) {
    return file.Write(bytes) == static_cast<std::int64_t>(bytes.size());
}

class RecordingFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    CFileSystem& files = PosixFileSystem();
};

TEST_F(RecordingFileTest, ANewFileTakesItsNameOnlyWhenClosedWhole) {
    const Bytes bytes = Ramp(5000);
    std::unique_ptr<CWriteFile> file;
    ASSERT_EQ(files.CreateNew("QUORVEL0.WAV", file), CreateResult::Created);
    ASSERT_TRUE(WriteAllOf(*file, bytes));
    // Meanwhile only a temporary name, which never starts with QUORVEL.
    const std::vector<std::string> during = folder.Names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].starts_with(".quorvel-rec-")) << during[0];
    EXPECT_EQ(during[0].size(), 19u);
    ASSERT_EQ(file->Close("QUORVEL0.WAV"), NameResult::Named);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"QUORVEL0.WAV"});
    EXPECT_EQ(ReadBytes("QUORVEL0.WAV"), bytes);

    // Abandoned without a close: nothing at all.
    ASSERT_EQ(files.CreateNew("QUORVEL1.WAV", file), CreateResult::Created);
    ASSERT_TRUE(WriteAllOf(*file, bytes));
    file.reset();
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"QUORVEL0.WAV"});

    // An existing name, also a link to nothing, is never taken.
    EXPECT_EQ(files.CreateNew("QUORVEL0.WAV", file), CreateResult::Exists);
    fs::create_symlink("nowhere", "QUORVEL2.WAV");
    EXPECT_EQ(files.CreateNew("QUORVEL2.WAV", file), CreateResult::Exists);
    EXPECT_EQ(files.CreateNew("missing/QUORVEL3.WAV", file), CreateResult::Failed);
}

TEST_F(RecordingFileTest, ANameTakenMeanwhileIsNeverReplacedAndTheFileTakesTheNext) {
    std::unique_ptr<CWriteFile> file;
    ASSERT_EQ(files.CreateNew("QUORVEL0.WAV", file), CreateResult::Created);
    ASSERT_TRUE(WriteAllOf(*file, Ramp(100)));
    const Bytes other = {'o', 't', 'h', 'e', 'r'};
    WriteBytes("QUORVEL0.WAV", other);  // another program's recording, in between
    EXPECT_EQ(file->Close("QUORVEL0.WAV"), NameResult::Taken);
    EXPECT_EQ(ReadBytes("QUORVEL0.WAV"), other);
    fs::create_symlink("nowhere", "QUORVEL1.WAV");  // a link to nothing is taken too
    EXPECT_EQ(file->Close("QUORVEL1.WAV"), NameResult::Taken);
    EXPECT_EQ(file->Close("elsewhere/QUORVEL2.WAV"), NameResult::Failed) << "its own folder only";
    EXPECT_EQ(file->Close("QUORVEL2.WAV"), NameResult::Failed) << "failed once, gone";
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QUORVEL0.WAV", "QUORVEL1.WAV"}));

    ASSERT_EQ(files.CreateNew("QUORVEL2.WAV", file), CreateResult::Created);
    ASSERT_TRUE(WriteAllOf(*file, Ramp(100)));
    WriteBytes("QUORVEL2.WAV", other);
    EXPECT_EQ(file->Close("QUORVEL2.WAV"), NameResult::Taken);
    EXPECT_EQ(file->Close("QUORVEL3.WAV"), NameResult::Named);
    EXPECT_EQ(ReadBytes("QUORVEL3.WAV"), Ramp(100));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"QUORVEL0.WAV", "QUORVEL1.WAV",
                                                        "QUORVEL2.WAV", "QUORVEL3.WAV"}));
}

TEST_F(RecordingFileTest, AKeptTextReplacesTheOldOneWholeInFoldersMadeForIt) {
    ASSERT_EQ(files.KeepText("partiture/maria/MARE.txt", "first\n"), FileFault::None);
    ASSERT_EQ(files.KeepText("partiture/maria/MARE.txt", "second\n"), FileFault::None);
    const Bytes read = ReadBytes("partiture/maria/MARE.txt");
    EXPECT_EQ(std::string(read.begin(), read.end()), "second\n");
    EXPECT_TRUE(TempsIn("partiture/maria").empty());
    // A folder that cannot be made: false, and nothing else changes.
    WriteBytes("blocked", {'x'});
    EXPECT_EQ(files.KeepText("blocked/MARE.txt", "code\n"), FileFault::NotFolder);
    EXPECT_EQ(ReadBytes("blocked"), Bytes{'x'});
}

mode_t ModeOf(const char* path) {
    struct stat info {};
    return ::lstat(path, &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(RecordingFileTest, SharedFoldersTakeTheClassFoldersGroupBitsAndOwnFoldersTheUmask) {
    const struct {
        mode_t classFolder, umask, shared, own, file;
    } cases[] = {
        {02775, 022, 03775, 02755, 0644},  // the class's group writes in partiture/ all the same
        {02775, 002, 03775, 02755, 0664},
        {0755, 022, 01755, 0755, 0644},  // one user's own folder
        {0700, 077, 01700, 0700, 0600},
    };
    for (const auto& c : cases) {
        fs::create_directory("class");
        ASSERT_EQ(::chmod("class", c.classFolder), 0);
        ASSERT_EQ(::chdir("class"), 0);
        const mode_t umask = ::umask(c.umask);
        EXPECT_EQ(files.KeepText("partiture/maria/MARE.txt", "code\n"), FileFault::None);
        EXPECT_EQ(files.KeepText("partiture/QUORVEL0.txt", "code\n"), FileFault::None);
        ::umask(umask);
        EXPECT_EQ(ModeOf("partiture"), c.shared) << std::oct << c.classFolder << " " << c.umask;
        EXPECT_EQ(ModeOf("partiture/maria"), c.own) << std::oct << c.classFolder << " " << c.umask;
        EXPECT_EQ(ModeOf("partiture/maria/MARE.txt"), c.file) << std::oct << c.umask;
        EXPECT_EQ(::umask(umask), umask) << "the umask as it was";
        ASSERT_EQ(::chdir(".."), 0);
        fs::remove_all("class");
    }
}

TEST_F(RecordingFileTest, NoLinkOnTheWayIsFollowedAndNoFifoWaitedOn) {
    fs::create_directories("victim");
    WriteBytes("victim/MARE.txt", {'v'});
    fs::create_directories("partiture");
    fs::create_symlink("../victim", "partiture/maria");
    EXPECT_EQ(files.KeepText("partiture/maria/MARE.txt", "code\n"), FileFault::NotFolder);
    fs::create_symlink("victim", "elsewhere");
    EXPECT_EQ(files.KeepText("elsewhere/MARE.txt", "code\n"), FileFault::NotFolder);
    std::unique_ptr<CWriteFile> file;
    EXPECT_EQ(files.CreateNew("elsewhere/QUORVEL0.WAV", file), CreateResult::Failed);
    WriteBytes("victim/.quorvel-txt-dead01", {'v'});
    files.RemoveLeftovers("partiture/maria");
    files.RemoveLeftovers("elsewhere");
    EXPECT_TRUE(fs::exists("victim/.quorvel-txt-dead01"));
    // A link as the kept file itself is replaced, never written through.
    fs::create_directories("partiture/anna");
    fs::create_symlink("../../victim/MARE.txt", "partiture/anna/MARE.txt");
    EXPECT_EQ(files.KeepText("partiture/anna/MARE.txt", "code\n"), FileFault::None);
    EXPECT_FALSE(fs::is_symlink("partiture/anna/MARE.txt"));
    EXPECT_EQ(ReadBytes("victim/MARE.txt"), Bytes{'v'});
    EXPECT_EQ((std::vector<std::string>{"MARE.txt", ".quorvel-txt-dead01"}).size(),
              static_cast<std::size_t>(
                  std::distance(fs::directory_iterator("victim"), fs::directory_iterator())));
    // A FIFO named like a sound is refused at once.
    ASSERT_EQ(::mkfifo("CANE.WAV", 0644), 0);
    EXPECT_EQ(files.OpenForRead("CANE.WAV"), nullptr);
}

TEST_F(RecordingFileTest, AHeldTextIsInUseForASecondHolderThroughEveryReplacement) {
    const std::string name = "partiture/maria/MARE.txt";
    FileFault fault = FileFault::Other;
    std::unique_ptr<CKeptText> held = files.HoldText(name, fault);
    ASSERT_TRUE(held);
    EXPECT_EQ(fault, FileFault::None);
    EXPECT_EQ(ReadBytes(name), Bytes{}) << "made empty where missing";
    EXPECT_EQ(files.HoldText(name, fault), nullptr);
    EXPECT_EQ(fault, FileFault::InUse);
    for (const char* text : {"first\n", "second\n"}) {
        ASSERT_EQ(held->Keep(text), FileFault::None);
        const Bytes kept = ReadBytes(name);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), text);
        EXPECT_EQ(files.HoldText(name, fault), nullptr) << "after " << text;
        EXPECT_EQ(fault, FileFault::InUse);
    }
    EXPECT_TRUE(TempsIn("partiture/maria").empty());
    held.reset();
    EXPECT_NE(files.HoldText(name, fault), nullptr);

    // Held by a program that is killed: free again, its text as it was kept.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileFault childFault;
        const std::unique_ptr<CKeptText> mine = PosixFileSystem().HoldText(name, childFault);
        if (mine && mine->Keep("killed\n") == FileFault::None)
            ::pause();
        ::_exit(1);
    }
    // Until the child has kept its text (a generous deadline; it is quick).
    const auto keptText = [&] {
        const Bytes bytes = ReadBytes(name);
        return std::string(bytes.begin(), bytes.end());
    };
    for (int i = 0; i < 5000 && keptText() != "killed\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(files.HoldText(name, fault), nullptr);
    EXPECT_EQ(fault, FileFault::InUse);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_NE(files.HoldText(name, fault), nullptr);
    const Bytes kept = ReadBytes(name);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "killed\n");

    // Not a file: refused, and never waited on.
    ASSERT_EQ(::mkfifo("partiture/maria/CITTA.txt", 0644), 0);
    EXPECT_EQ(files.HoldText("partiture/maria/CITTA.txt", fault), nullptr);
    EXPECT_EQ(fault, FileFault::NotRegular);
    fs::create_symlink("MARE.txt", "partiture/maria/BOSCO.txt");
    EXPECT_EQ(files.HoldText("partiture/maria/BOSCO.txt", fault), nullptr);
    EXPECT_EQ(fault, FileFault::NotRegular);
}

TEST_F(RecordingFileTest, LeftoversOfADeadWriterGoAndAFileBeingWrittenStays) {
    fs::create_directory("partiture");
    WriteBytes(".quorvel-rec-dead01", Ramp(10));
    WriteBytes("partiture/.quorvel-txt-dead02", Ramp(10));
    WriteBytes(".quorvel-notmine", Ramp(10));  // not a name this program makes
    fs::create_symlink("QUORVEL0.WAV", ".quorvel-rec-link03");
    std::unique_ptr<CWriteFile> live;
    ASSERT_EQ(files.CreateNew("QUORVEL0.WAV", live), CreateResult::Created);
    ASSERT_TRUE(WriteAllOf(*live, Ramp(100)));
    files.RemoveLeftovers(".");
    files.RemoveLeftovers("partiture");
    std::vector<std::string> names = folder.Names();
    std::erase_if(names, [](const std::string& n) { return n.starts_with(".quorvel-rec-"); });
    EXPECT_EQ(names, (std::vector<std::string>{".quorvel-notmine", "partiture"}));
    EXPECT_EQ(TempsIn(".").size(), 3u) << "the live file, the link and the foreign name stay";
    EXPECT_TRUE(TempsIn("partiture").empty());
    ASSERT_EQ(live->Close("QUORVEL0.WAV"), NameResult::Named);
    EXPECT_EQ(ReadBytes("QUORVEL0.WAV"), Ramp(100));
}

// The program's own start removes them.
class StartTidiesTest : public AudioFixture {};

TEST_F(StartTidiesTest, TheNextStartRemovesWhatADeadRecordingLeft) {
    WriteAmbience(Ramp(100));
    WriteBytes(".quorvel-rec-dead01", Ramp(10));
    fs::create_directories("partiture/luca");
    WriteBytes("partiture/.quorvel-txt-dead02", Ramp(10));
    WriteBytes("partiture/luca/.quorvel-txt-dead03", Ramp(10));
    backend.SetLoginName("luca");
    Start();
    EXPECT_TRUE(TempsIn(".").empty());
    EXPECT_TRUE(TempsIn("partiture").empty());
    EXPECT_TRUE(TempsIn("partiture/luca").empty());
}

// The address sanitizer's runtime, present where the tests run under it: asked at run time, as
// the sanitizer build links the test files as the plain build compiled them.
extern "C" void __asan_init() __attribute__((weak));

// A recording killed at 50 moments spread over the time one takes: each QUORVEL name holds the
// whole recording, and the next start leaves no temporary file.
class KilledRecordingTest : public AudioFixture {};

TEST_F(KilledRecordingTest, EveryNameHoldsAWholeRecordingWhereverTheKillFalls) {
    if (__asan_init != nullptr) {
        // A hundred times slower there, and a child killed mid-write reports nothing to the
        // sanitizer anyway: the plain build holds this road.
        GTEST_SKIP() << "fifty killed recordings are for the plain build";
    }
    constexpr std::uint32_t LENGTH = 4u * 1024 * 1024;  // about six minutes of ambience
    WriteAmbience(Ramp(LENGTH, 0, 3));
    WriteEffect(0, Ramp(3000, 40, 1));
    Start();
    PlaceSlot(0, 0, 0.0, 1.0);
    PlaceSlot(5, 0, 0.3, 0.5);

    // One Registra as the killed ones run it, in a process of its own, timed from the fork, so
    // that the kills spread over the time a child's recording really takes, its fork and copied
    // pages included.
    const auto recordInChild = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            dialog->RecordScore();
            ::_exit(0);
        }
        return child;
    };
    const Clock::time_point before = Clock::now();
    const pid_t measured = recordInChild();
    ASSERT_GT(measured, 0);
    ASSERT_EQ(::waitpid(measured, nullptr, 0), measured);
    const auto oneRecording = Clock::now() - before;
    const Bytes whole = ReadBytes("QUORVEL0.WAV");
    ASSERT_EQ(whole.size(), LENGTH + 64u);
    fs::remove("QUORVEL0.WAV");
    fs::remove_all("partiture");
    dialog->m_wFileCounter = 0;

    std::mt19937 rng(19);
    std::uniform_int_distribution<std::int64_t> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(oneRecording).count() * 5 / 4);
    int whileWriting = 0;
    for (int kill = 0; kill < 50; ++kill) {
        const pid_t child = recordInChild();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        whileWriting += WIFSIGNALED(status);
        for (const std::string& name : folder.Names()) {
            if (name.starts_with("QUORVEL")) {
                ASSERT_EQ(ReadBytes(name), whole) << name << " after kill " << kill;
            }
        }
        dialog->m_wFileCounter = 0;  // each run of the program counts from 0 again
    }
    std::size_t recordings = 0;
    for (const std::string& name : folder.Names())
        recordings += name.starts_with("QUORVEL");
    std::cout << "50 kills: " << whileWriting << " during the recording, " << recordings
              << " recordings whole, " << TempsIn(".").size() << " temporary files left\n";

    dialog->RemoveLeftovers();  // what the next start does first
    EXPECT_TRUE(TempsIn(".").empty());
    EXPECT_TRUE(TempsIn("partiture").empty());
}

// Two programs recording into one folder at the same instant, fifty times, on a share whose
// flush is slow: every recording keeps a name of its own, and the score beside each is its own.
class TwoAtOnceTest : public AudioFixture {};

TEST_F(TwoAtOnceTest, EveryRecordingIsKeptWithItsOwnScore) {
    constexpr int ROUNDS = 50;
    WriteAmbience(Ramp(2000, 0, 3));
    WriteEffect(0, Ramp(300, 40, 1));
    WriteEffect(1, Ramp(300, 90, 2));
    Start();
    // Each program's score: its recording's bytes and its code, as one alone makes them.
    struct Program {
        Bytes recording;
        std::string code;
    } programs[2];
    for (int p = 0; p < 2; ++p) {
        PlaceSlot(0, p, 0.1, 0.5);
        dialog->m_wFileCounter = 0;
        dialog->RecordScore();
        programs[p].recording = ReadBytes("QUORVEL0.WAV");
        const Bytes code = ReadBytes("partiture/QUORVEL0.txt");
        programs[p].code.assign(code.begin(), code.end());
        fs::remove("QUORVEL0.WAV");
        fs::remove("partiture/QUORVEL0.txt");
    }
    ASSERT_NE(programs[0].recording, programs[1].recording);
    ASSERT_NE(programs[0].code, programs[1].code);
    files.closeDelay = std::chrono::milliseconds(15);

    // Each child records when its pipe says so and answers when done.
    struct Child {
        pid_t pid;
        int go, done;
    } children[2];
    for (int p = 0; p < 2; ++p) {
        int go[2], done[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);  // so that the parent's close ends the loop
            ::close(done[0]);
            for (int earlier = 0; earlier < p; ++earlier)
                ::close(children[earlier].go);
            PlaceSlot(0, p, 0.1, 0.5);
            dialog->m_wFileCounter = 0;
            char c;
            while (::read(go[0], &c, 1) == 1) {
                dialog->RecordScore();
                const bool told = !backend.MessageBoxes().empty();
                c = told ? 'x' : 'o';
                if (::write(done[1], &c, 1) != 1 || told)
                    break;
            }
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        children[p] = {pid, go[1], done[0]};
    }
    int told = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        for (const Child& child : children)
            ASSERT_EQ(::write(child.go, "g", 1), 1);
        for (const Child& child : children) {
            char c = 0;
            ASSERT_EQ(::read(child.done, &c, 1), 1) << "round " << round;
            told += c == 'x';
        }
    }
    for (const Child& child : children) {
        ::close(child.go);
        ::close(child.done);
        ASSERT_EQ(::waitpid(child.pid, nullptr, 0), child.pid);
    }
    EXPECT_EQ(told, 0) << "a recording failed";
    int recordings = 0;
    for (const std::string& name : folder.Names()) {
        if (!name.starts_with("QUORVEL"))
            continue;
        ++recordings;
        const Bytes wav = ReadBytes(name);
        const Bytes code = ReadBytes(RecordingScoreFile(name));
        const std::string kept(code.begin(), code.end());
        const bool a = wav == programs[0].recording && kept == programs[0].code;
        const bool b = wav == programs[1].recording && kept == programs[1].code;
        EXPECT_TRUE(a || b) << name << " holds another score than " << RecordingScoreFile(name);
    }
    EXPECT_EQ(recordings, 2 * ROUNDS);
    EXPECT_TRUE(TempsIn(".").empty());
}

}  // namespace
