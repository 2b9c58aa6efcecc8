// SPDX-License-Identifier: GPL-3.0-or-later
// The classroom settings: the layers of files and flags and the settings they leave, the lines
// a file may hold, and the program's flags made from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/program_text.h"
#include "launcher/failure_box.h"
#include "settings/settings.h"

namespace {

using namespace launcher;

// Given to the readers in place of the real home folder, so that ~/Classe 3B becomes
// /home/anna/Classe 3B on every machine.
const std::string HOME = "/home/anna";

// The system's file, the user's file, then the command line's settings as name and value.
struct LayerCase {
    const char* system;
    const char* user;
    std::vector<std::pair<const char*, const char*>> flags;
    std::vector<std::string> program;  // the program's flags the layers leave
    std::string folder;
};

// The layers all write into one Settings, so the order of the calls is the order of precedence. An
// empty value or auto takes a setting away and leaves no flag, while kiosk = no leaves --no-kiosk.
// The flags come out in an order of their own, not that of the lines: --annunci precedes --tocco
// though it was set later. The folder never becomes a flag and is compared by itself.
TEST(Settings, LaterLayersWinAndUndoEarlierOnes) {
    const LayerCase cases[] = {
        {"", "", {}, {}, ""},
        {"kiosk = sì\nscale = 2\n", "", {}, {"--scale", "2", "--kiosk"}, ""},
        // The teacher's file undoes the school's, the command line undoes the teacher's.
        {"kiosk = sì\nfullscreen = yes\n", "kiosk = no\n", {}, {"--fullscreen", "--no-kiosk"}, ""},
        {"", "fullscreen = on", {{"fullscreen", "no"}}, {"--no-fullscreen"}, ""},
        {"scale = 2", "scale = 1.5", {{"scale", "auto"}}, {}, ""},
        {"scale = 2", "scale =", {}, {}, ""},
        {"suoni-classe = false", "", {}, {"--no-suoni-classe"}, ""},
        {"suoni-classe = NO", "suoni-classe = Si", {}, {"--suoni-classe"}, ""},
        {"sfondo = no\ncontrasto = Alto\n",
         "contrasto = normale\ntocco = semplice",
         {{"annunci", "suoni"}},
         {"--no-sfondo", "--contrasto", "normale", "--annunci", "suoni", "--tocco", "semplice"},
         ""},
        // A shared class folder for everyone, a teacher's own, then the music folder again.
        {"folder = /srv/classe", "", {}, {}, "/srv/classe"},
        {"folder = /srv/classe", "folder = ~/Classe 3B", {}, {}, "/home/anna/Classe 3B"},
        {"folder = /srv/classe", "folder =", {}, {}, ""},
        {"folder = /srv/classe", "", {{"folder", "/media/usb"}}, {}, "/media/usb"},
        // Comments, blanks around the words, Windows line ends.
        {"# the school's settings\r\n  kiosk=1  # every PC\r\n\r\n", "", {}, {"--kiosk"}, ""},
    };
    for (const LayerCase& c : cases) {
        Settings settings;
        std::vector<std::string> problems;
        ReadSettingsText(c.system, "/etc/quorvel/quorvel.conf", HOME, settings, problems);
        ReadSettingsText(c.user, "~/.config/quorvel/quorvel.conf", HOME, settings, problems);
        for (const auto& [name, value] : c.flags) {
            std::string error;
            EXPECT_TRUE(ApplySetting(settings, name, value, HOME, error)) << name << error;
        }
        // problems.front() would be undefined on an empty list, but googletest evaluates the
        // streamed message only when the expectation fails, and then the list has an entry.
        EXPECT_TRUE(problems.empty()) << c.system << " | " << c.user << ": " << problems.front();
        EXPECT_EQ(ProgramFlags(settings), c.program) << c.system << " | " << c.user;
        EXPECT_EQ(settings.folder, c.folder) << c.system << " | " << c.user;
    }
}

TEST(Settings, TheSceneAPlainStartOpens) {
    Settings settings;
    std::vector<std::string> problems;
    ReadSettingsText("scene = 3\n", "f", HOME, settings, problems);
    EXPECT_EQ(settings.scene, "3");
    // The same Settings are read into again, so the empty value has a scene to undo: it goes back
    // to none, not to an empty string.
    ReadSettingsText("scene =\n", "f", HOME, settings, problems);
    EXPECT_EQ(settings.scene, std::nullopt);
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(ProgramFlags(settings).empty());  // the scene goes last, on its own
}

TEST(Settings, ABadLineIsNamedAndTheRestKept) {
    Settings settings;
    std::vector<std::string> problems;
    ReadSettingsText(
        "kiosk = sì\nscale = 1,5\nfullscreen = forse\nscene = 6\ncolour = blu\nfolder = Musica\n"
        "just words\nscale = 2\n",
        "/etc/quorvel/quorvel.conf", HOME, settings, problems);
    EXPECT_EQ(ProgramFlags(settings), (std::vector<std::string>{"--scale", "2", "--kiosk"}));
    EXPECT_EQ(settings.folder, "");
    // An assertion, since the checks below index the list up to 5. Each entry gives the file, the
    // line counted from 1, the line's own words and the reason, in the order of the lines.
    ASSERT_EQ(problems.size(), 6u);
    EXPECT_EQ(problems[0],
              "/etc/quorvel/quorvel.conf, riga 2 (scale = 1,5): la scala è un numero positivo col "
              "punto (1, 1.5, 2) o auto");
    EXPECT_EQ(problems[1],
              "/etc/quorvel/quorvel.conf, riga 3 (fullscreen = forse): il valore è "
              "sì o no");
    EXPECT_EQ(problems[2],
              "/etc/quorvel/quorvel.conf, riga 4 (scene = 6): la scena è un numero "
              "da 1 a 5");
    EXPECT_EQ(problems[3],
              "/etc/quorvel/quorvel.conf, riga 5 (colour = blu): impostazione "
              "sconosciuta");
    EXPECT_EQ(problems[4],
              "/etc/quorvel/quorvel.conf, riga 6 (folder = Musica): la cartella va "
              "scritta per intero (/... o ~/...)");
    EXPECT_EQ(problems[5], "/etc/quorvel/quorvel.conf, riga 7 (just words): manca \"= valore\"");
}

// The second contrasto is refused and leaves the first one's alto in force. The word sì, good for
// a setting such as kiosk, is no value for tocco.
TEST(Settings, AChoiceTakesOnlyItsTwoWords) {
    Settings settings;
    std::vector<std::string> problems;
    ReadSettingsText("contrasto = alto\ncontrasto = altissimo\ntocco = sì\n", "quorvel.conf", HOME,
                     settings, problems);
    EXPECT_EQ(ProgramFlags(settings), (std::vector<std::string>{"--contrasto", "alto"}));
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "quorvel.conf, riga 2 (contrasto = altissimo): il valore è alto o normale",
                  "quorvel.conf, riga 3 (tocco = sì): il valore è semplice o normale"}));
}

// A NUL or an escape byte voids its whole line, and the problem quotes the text before it. The
// column counts characters, not bytes: after kiosk = sì the NUL is the 12th byte but stands at
// column 11, since ì takes two bytes. A section that is unknown or out of place is reported, yet
// the lines under it still count as ordinary settings. A long line is quoted up to its 48th
// character.
TEST(Settings, TheBytesOfEditorsAndTheCaseOfNamesAreNoProblem) {
    using namespace std::literals;
    const struct {
        // The sv suffix keeps the literal's full length; a view made from a plain pointer would
        // end at the first NUL and the case would test nothing after it.
        std::string_view text;  // NULs and all
        std::vector<std::string> flags;
        const char* problem;  // the one problem, or none
    } cases[] = {
        {"\xEF\xBB\xBFkiosk = s\xC3\xAC\r\n", {"--kiosk"}, nullptr},  // a BOM, CR LF
        {"Kiosk = Sì\nFULLSCREEN = NO\n", {"--no-fullscreen", "--kiosk"}, nullptr},
        {"kiosk = sì\0 --no-kiosk\n"sv,
         {},
         "f, riga 1 (kiosk = sì): un carattere che non è testo (00) alla colonna 11: la riga "
         "non vale"},
        {"scale = 2\x1b[31m\nkiosk = no\n",
         {"--no-kiosk"},
         "f, riga 1 (scale = 2): un carattere che non è testo (1B) alla colonna 10: la riga "
         "non vale"},
        {"[altro]\nkiosk = no\n",
         {"--no-kiosk"},
         "f, riga 1 ([altro]): sezione sconosciuta (c'è solo [obbligatorio])"},
        {"[obbligatorio]\nkiosk = sì\n",
         {"--kiosk"},
         "f, riga 1 ([obbligatorio]): [obbligatorio] vale solo nel file di sistema"},
        {"colore = una parola lunghissima che nessuno scriverebbe mai in un file\n",
         {},
         "f, riga 1 (colore = una parola lunghissima che nessuno scri…): impostazione "
         "sconosciuta"},
    };
    for (const auto& c : cases) {
        Settings settings;
        std::vector<std::string> problems;
        ReadSettingsText(c.text, "f", HOME, settings, problems);
        EXPECT_EQ(ProgramFlags(settings), c.flags) << c.text;
        // A null problem becomes an empty list, so comparing whole lists also catches a problem
        // too many.
        EXPECT_EQ(problems,
                  c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{})
            << c.text;
    }
}

// SettingsLayer::System is what lets [obbligatorio] take effect. The scale stands before that
// section, so it is only a default and the user's 1 replaces it; kiosk and the folder stand under
// it and hold. Names are matched without regard to case here too, so neither KIOSK nor Folder
// slips past.
TEST(Settings, WhatTheSchoolFixesNoLaterLayerChanges) {
    Settings settings;
    std::vector<std::string> problems;
    ReadSettingsText("scale = 2\n[obbligatorio]\nkiosk = sì\nFolder = /srv/classe/3B\n",
                     "/etc/quorvel/quorvel.conf", HOME, settings, problems, SettingsLayer::System);
    ReadSettingsText("KIOSK = no\nfolder = ~/Musica\nscale = 1\n", "~/.config/quorvel/quorvel.conf",
                     HOME, settings, problems);
    EXPECT_EQ(ProgramFlags(settings), (std::vector<std::string>{"--scale", "1", "--kiosk"}));
    EXPECT_EQ(settings.folder, "/srv/classe/3B");
    EXPECT_TRUE(IsFixed(settings, "Kiosk"));
    EXPECT_FALSE(IsFixed(settings, "scale"));
    const std::string fixed = "la scuola l'ha fissata ([obbligatorio] nel file di sistema)";
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "~/.config/quorvel/quorvel.conf, riga 1 (KIOSK = no): " + fixed,
                  "~/.config/quorvel/quorvel.conf, riga 2 (folder = ~/Musica): " + fixed}));
    std::string error;
    // The command line's way in is refused as well, with the same reason but no file or line in
    // front of it.
    EXPECT_FALSE(ApplySetting(settings, "kiosk", "no", HOME, error));
    EXPECT_EQ(error, fixed);
}

// WithFixedSettings puts the fixed flags first, drops the given flags for the same settings and
// keeps the other words in their order. A dropped flag must take its value along: if only --scale
// went, its 1 would stay behind as a loose word, just as the scene is written.
TEST(Settings, TheProgramStartedAloneHoldsWhatTheSchoolFixed) {
    Settings settings;
    std::vector<std::string> problems;
    ReadSettingsText("[obbligatorio]\nkiosk = sì\nscale = 2\ncontrasto = alto\n", "f", HOME,
                     settings, problems, SettingsLayer::System);
    using Words = std::vector<std::string>;
    const struct {
        Words given, program;
    } cases[] = {
        {{"3"}, {"--scale", "2", "--kiosk", "--contrasto", "alto", "3"}},
        {{"--no-kiosk", "--scale", "1", "--contrasto", "normale", "--fullscreen", "2"},
         {"--scale", "2", "--kiosk", "--contrasto", "alto", "--fullscreen", "2"}},
        {{"--partitura", "ABC4", "--no-kiosk"},  // the program's own words stay
         {"--scale", "2", "--kiosk", "--contrasto", "alto", "--partitura", "ABC4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFixedSettings(settings, c.given), c.program);
    // With nothing fixed the words pass through unchanged, --no-kiosk among them.
    EXPECT_EQ(WithFixedSettings(Settings{}, {"--no-kiosk", "1"}), (Words{"--no-kiosk", "1"}));
}

// The file's reader keeps every problem, 2000 unknown names and the long line, and ProblemsText
// does the shortening: it shows five and counts the rest, 2001 - 5 = 1996.
TEST(Settings, TwoThousandBadLinesAndA140KbLineMakeANoticeOfFive) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "colore" + std::to_string(i) + " = blu\n";
    text += "scale = " + std::string(140 * 1024, '9') + "\n";
    Settings settings;
    std::vector<std::string> problems;
    ReadSettingsText(text, "/etc/quorvel/quorvel.conf", HOME, settings, problems);
    ASSERT_EQ(problems.size(), 2001u);
    EXPECT_LT(problems.back().size(), 200u) << "the long line named in its first characters";
    const std::string notice = ProblemsText(problems);
    EXPECT_EQ(notice.substr(notice.rfind("\n\n")), "\n\ne altri 1996");
    // Five problems and the closing count each follow two line ends, 6 * 2 = 12, so this also
    // shows that no problem brings a line end of its own.
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 12);
    EXPECT_LT(notice.size(), 1000u);
    // A list this short is shown whole, with no closing count.
    EXPECT_EQ(ProblemsText({"a", "b"}), "\n\na\n\nb");
}

// The prefix /usr leads to /etc, while another prefix keeps an etc folder of its own. For the
// user's file, a config folder that is null or not a full path falls back to .config in the home
// folder.
TEST(Settings, WhereTheFilesAre) {
    EXPECT_EQ(SystemSettingsFile("/usr"), "/etc/quorvel/quorvel.conf");
    EXPECT_EQ(SystemSettingsFile("/opt/quorvel"), "/opt/quorvel/etc/quorvel/quorvel.conf");
    EXPECT_EQ(UserSettingsFile(HOME, nullptr), "/home/anna/.config/quorvel/quorvel.conf");
    EXPECT_EQ(UserSettingsFile(HOME, "/tmp/config"), "/tmp/config/quorvel/quorvel.conf");
    EXPECT_EQ(UserSettingsFile(HOME, "relative"), "/home/anna/.config/quorvel/quorvel.conf");
}

// The result is Windows-1252, one byte for each character. A character that page lacks gives a
// single ?, so the six bytes of 名前 become two; in the broken sequences here each byte gives one.
// The expected text of l’aula is written in pieces because a hex escape swallows any hex digits
// after it: \x92 would take in the a, and \x93 the 3.
TEST(FailureBox, TheProgramsTextForUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"Non è una directory", "Non \xe8 una directory"},
        {"Quorvel – In città", "Quorvel \x96 In citt\xe0"},
        {"l’aula “3B”",
         "l\x92"
         "aula \x93"
         "3B\x94"},
        {"名前", "??"},
        {"broken \xc3", "broken ?"},
        {"\xc0\xaf", "??"},  // an overlong '/' is no '/'
    };
    for (const auto& [utf8, text] : cases)
        EXPECT_EQ(ProgramTextFromUtf8(utf8), text) << utf8;
}

}  // namespace
