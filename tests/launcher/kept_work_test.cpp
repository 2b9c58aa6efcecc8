// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's kept work: the code in what a user pastes (a code or the page's address), and
// the program's words for --resume and --open from the class folder's kept files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "class_folder/kept_files.h"
#include "launcher/kept_work.h"
#include "posix/login_name.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

// The last of its 34 characters is the scene, here 3, so a test can make a code for another scene
// from the first 33 characters and a new digit: 1 gives a code for MARE, while 7 makes one that is
// refused.
const std::string CODE = "1AABqBbIAAABqAXBKAABqAXBKAABqAXBK3";

// CodeInText must find the code with blanks around it or as the value of partitura, whatever
// parameters stand beside it and with the fragment left off. Anything else gives nothing rather
// than a shortened code: with %20 in its middle, the first 20 characters are not returned.
TEST(KeptWork, TheCodeInACodeOrInThePagesAddress) {
    const struct {
        std::string text;
        std::optional<std::string> code;
    } cases[] = {
        {CODE, CODE},
        {"  " + CODE + "\n", CODE},
        {"https://scuola.example/q/index.html?scene=3&partitura=" + CODE, CODE},
        {"http://127.0.0.1:8765/?partitura=" + CODE + "&kiosk=1&tap=1#fine", CODE},
        {"?scene=3&partitura=" + CODE, CODE},
        {"https://scuola.example/q/index.html?scene=3", std::nullopt},
        {"https://scuola.example/q/index.html?scene=3&partitura=", std::nullopt},
        {"https://scuola.example/q/?partitura=" + CODE.substr(0, 20) + "%20" + CODE.substr(20),
         std::nullopt},
        {"1 2; rm -rf ~", std::nullopt},
        {"1AAA$(reboot)3", std::nullopt},
        {CODE.substr(0, 33) + "7", std::nullopt},    // no scene ends it
        {std::string(64, 'A') + "1", std::nullopt},  // longer than any code
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeInText(c.text), c.code) << c.text;
}

// The table that the page's own test reads too (tests/web/page/address.test.js).
TEST(KeptWork, ALinkIsReadAsThePageReadsIt) {
    // The assertion stops the test when the table cannot be opened; without it the loop would run
    // no case and the test would pass.
    std::ifstream table(QUORVEL_LINK_CASES);
    ASSERT_TRUE(table) << QUORVEL_LINK_CASES;
    for (std::string line; std::getline(table, line);) {
        if (line.starts_with('#'))
            continue;
        // Tabs part the query, the expected code and the expected scene. In a line with no tab,
        // first is npos and first + 1 wraps to 0, so the second search finds nothing either and
        // the assertion still catches the line.
        const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
        ASSERT_NE(second, std::string::npos) << line;
        // A lone - in the table means no value, which keeps an empty field free to mean a value
        // that is present but empty.
        const auto field = [](std::string text) {
            return text == "-" ? std::nullopt : std::optional<std::string>(text);
        };
        const LinkReading read = ReadLink("https://scuola.example/q/?" + line.substr(0, first));
        EXPECT_EQ(read.code, field(line.substr(first + 1, second - first - 1))) << line;
        EXPECT_EQ(read.scene, field(line.substr(second + 1))) << line;
    }
}

// Each test gets a new folder of its own as the class folder, fills it with Keep and asks for the
// program's words through Words. The outputs are members, so a test can look at them after the
// call; the scene stays with the test because it goes both in and out.
class KeptWorkFolder : public ::testing::Test {
protected:
    KeptWorkFolder() {
        // mkdtemp writes the name it picks over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/quorvel-kept-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    ~KeptWorkFolder() override { fs::remove_all(folder); }
    void Keep(const char* scene, const std::string& text, int ageSeconds) {
        const fs::path file = folder / KeptScoreFile(LoginName(), scene);
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        // The time is set once the temporary stream above has closed the file, since a later write
        // would make the file new again. Setting ages also fixes which file is the latest, where
        // two quick writes might share a time.
        fs::last_write_time(file,
                            fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
    // The outputs are emptied first, so a test that calls this several times sees the results of
    // its last call alone.
    bool Words(const KeptWork& work, std::optional<std::string>& scene) {
        words.clear();
        problems.clear();
        error.clear();
        return KeptWorkWords(work, folder, scene, words, problems, error);
    }

    fs::path folder;
    std::vector<std::string> words, problems;
    std::string error;
};

TEST_F(KeptWorkFolder, ResumeOpensTheScenesKeptCodeOrTheOneChangedLast) {
    const std::string sea = CODE.substr(0, 33) + "1";
    Keep("MARE", sea + "\n", 100);
    Keep("CITTA", CODE + "\n", 10);
    std::optional<std::string> scene;
    // With no scene asked for, the file 10 seconds old wins over the one 100 seconds old, and the
    // scene is filled in from it. Asking for scene 1 below brings back the older MARE code
    // instead.
    ASSERT_TRUE(Words({.resume = true}, scene));
    EXPECT_EQ(scene, "3");
    EXPECT_EQ(words, (std::vector<std::string>{"--partitura", CODE}));
    scene = "1";
    ASSERT_TRUE(Words({.resume = true}, scene));
    EXPECT_EQ(words, (std::vector<std::string>{"--partitura", sea}));

    // Nothing kept for the scene, or a damaged file: a plain start, and why.
    scene = "4";
    ASSERT_TRUE(Words({.resume = true}, scene));
    EXPECT_TRUE(words.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("nessun lavoro da riprendere"), std::string::npos);
    // The damaged text ends in 4, the right digit for this scene, so it is the rest of the text
    // that must get it refused. The call still returns true, as the program can start without the
    // kept work.
    Keep("CAMPAGNA", "1 not a code; rm -rf ~4", 0);
    ASSERT_TRUE(Words({.resume = true}, scene));
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(KeptWorkFolder, ResumeWithNothingKeptStartsPlain) {
    std::optional<std::string> scene;
    ASSERT_TRUE(Words({.resume = true}, scene));
    EXPECT_FALSE(scene);
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(KeptWorkFolder, OpenTakesTheCodesSceneAndRefusesAnother) {
    std::optional<std::string> scene;
    ASSERT_TRUE(Words({.open = "https://x.example/?partitura=" + CODE}, scene));
    EXPECT_EQ(scene, "3");
    EXPECT_EQ(words, (std::vector<std::string>{"--partitura", CODE}));
    scene = "2";
    EXPECT_FALSE(Words({.open = CODE}, scene));
    EXPECT_NE(error.find("scena 3"), std::string::npos) << error;
    // The scene is cleared so that a clash with scene 2 cannot be what refuses the next two calls:
    // one has no code in its text, the other asks for resume and open together.
    scene.reset();
    EXPECT_FALSE(Words({.open = "x"}, scene));
    EXPECT_FALSE(Words({.resume = true, .open = CODE}, scene));
}

}  // namespace
