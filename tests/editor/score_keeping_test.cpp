// SPDX-License-Identifier: GPL-3.0-or-later
// Work that is kept: a score reopened from its code looks and sounds as it was left, a refused
// code starts a plain run with one box, and every step keeps the code, in the class folder's
// file of the user and the scene and where the platform shows it.
#include <gtest/gtest.h>

#include "class_folder/kept_files.h"
#include "editor_fixture.h"
#include "score/score_code.h"

namespace {

// Follows a score from the pupil's gestures to its code, into the kept file and back into a second
// run. Compose() makes a score of five steps, and Kept() reads a file out of the fixture's file
// store, where "(none)" marks a missing file apart from an empty one. The fixture's files and
// backend outlive a reopened dialog, so a test that calls Open() again still sees the earlier
// message boxes and has to count from there. The region table is shared by all dialogs and must be
// copied before another program starts.
class ScoreKeepingTest : public EditorFixture {
protected:
    // Places three effects and moves and stretches two slots, as a pupil does.
    void Compose() {
        // Slots count two to a track, so these clicks fill slot 0, slot 5 and slot 7. Three
        // placings, one move and one stretch make five undo steps.
        Pick(4);
        DoubleClick({400, 140});
        Pick(17);
        DoubleClick({600, 194});
        Press({600, 194});  // the body of slot 5: moved right
        Drag({650, 194});
        Release({650, 194});
        Pick(9);
        DoubleClick({600, 220});
        // A fresh slot 0 ends at 454, exclusive, so 453 is its last column: pressing there takes
        // the outline, while a press further in would move the slot.
        Press({453, 140});  // the right outline of slot 0: stretched
        Drag({520, 140});
        Release({520, 140});
    }
    std::string Kept(const std::string& name) {
        const auto it = files.files.find(name);
        return it == files.files.end() ? "(none)"
                                       : std::string(it->second.begin(), it->second.end());
    }
};

TEST_F(ScoreKeepingTest, EveryStepKeepsTheCodeForTheUserAndTheScene) {
    // Set before Open(), since the run takes the file for its login name when it starts.
    backend.SetLoginName("giulia");
    Open();
    EXPECT_TRUE(backend.ScoreCodesShown().empty()) << "a plain start keeps nothing";
    EXPECT_EQ(Kept("partiture/giulia/MARE.txt"), "(none)");
    Compose();
    const std::string code = EncodeScore(0, dialog->m_slots);
    EXPECT_EQ(backend.ScoreCodesShown().back(), code);
    // The file holds the code and a line end; the code shown by the platform has none.
    EXPECT_EQ(Kept("partiture/giulia/MARE.txt"), code + "\n");
    const std::size_t shown = backend.ScoreCodesShown().size();
    EXPECT_EQ(shown, dialog->m_history.UndoCount()) << "one for each step";

    // Undo and redo are steps too; a gesture that changes nothing keeps nothing new.
    Key('Z', KEY_CONTROL);
    Pump();
    EXPECT_EQ(Kept("partiture/giulia/MARE.txt"), EncodeScore(0, dialog->m_slots) + "\n");
    EXPECT_NE(backend.ScoreCodesShown().back(), code);
    Key('Y', KEY_CONTROL);
    Pump();
    EXPECT_EQ(backend.ScoreCodesShown().back(), code);
    Click({400, 140});
    // Two more, for the undo and the redo. The click on slot 0 changed nothing and so added no
    // code.
    EXPECT_EQ(backend.ScoreCodesShown().size(), shown + 2);

    // A write that fails is said once, with its reason, and the program goes on.
    files.keepFault = FileFault::Full;
    RightClick({400, 140});
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text,
              "Il lavoro non si pu\xF2 conservare in partiture/giulia: il disco \xE8 pieno.\n\n"
              "Si pu\xF2 continuare, ma non si potr\xE0 riprendere.");
    // The right click clears the slot although the code could not be written: a failed write must
    // not take back the work, and the file keeps the last code that was written.
    EXPECT_EQ(dialog->m_slots[0].nEffect, -1);
    EXPECT_EQ(Kept("partiture/giulia/MARE.txt"), code + "\n");
    Pick(4);
    DoubleClick({400, 140});
    EXPECT_EQ(backend.MessageBoxes().size(), 1u) << "said once a run";
    EXPECT_EQ(dialog->m_slots[0].nEffect, 4);
}

TEST_F(ScoreKeepingTest, EachReasonAWorkIsNotKeptIsNamed) {
    const struct {
        FileFault fault;
        // One byte a character, as in Windows-1252, where \xE8 is e with a grave accent. A hex
        // escape takes in every hex digit after it, so the character that follows must not be one.
        const char* reason;
    } cases[] = {
        {FileFault::ReadOnly, "la cartella \xE8 di sola lettura"},
        {FileFault::Refused, "manca il permesso di scriverci"},
        {FileFault::NotOwn, "la cartella \xE8 di un altro utente"},
        {FileFault::NotFolder, "al suo posto c'\xE8 un link o un file"},
        {FileFault::Missing, "la cartella non c'\xE8 (la condivisione non \xE8 montata?)"},
        {FileFault::Other, "errore di scrittura"},
    };
    backend.SetLoginName("giulia");
    for (const auto& c : cases) {
        // Opened anew for each reason, because a run reports a failed write just once.
        Open();
        files.keepFault = c.fault;
        // Counted after Open(), so that just the boxes caused by the placing below are measured.
        const std::size_t before = backend.MessageBoxes().size();
        Pick(4);
        DoubleClick({400, 140});
        ASSERT_EQ(backend.MessageBoxes().size(), before + 1);
        EXPECT_NE(backend.MessageBoxes().back().text.find(c.reason), std::string::npos)
            << backend.MessageBoxes().back().text;
    }
}

TEST_F(ScoreKeepingTest, TheSameSceneOpenTwiceSaysSoAndEndsAndAFolderRefusedIsSaidAtTheStart) {
    backend.SetLoginName("giulia");
    files.holdFault = FileFault::InUse;
    // Start() and not Open(), as this run ends by itself after its box.
    Start();
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text,
              "Questa scena \xE8 gi\xE0 aperta in un'altra finestra di Quorvel.");
    EXPECT_TRUE(dialog->IsEnded());

    // Unlike a scene already in use, a refused folder lets the run go on. It is reported at the
    // start, and the first placing does not report it again.
    files.holdFault = FileFault::NotOwn;
    Open();
    ASSERT_EQ(backend.MessageBoxes().size(), 2u);
    EXPECT_NE(backend.MessageBoxes()[1].text.find("partiture/giulia: la cartella \xE8 di un altro"),
              std::string::npos)
        << backend.MessageBoxes()[1].text;
    EXPECT_FALSE(dialog->IsEnded());
    Pick(4);
    DoubleClick({400, 140});
    EXPECT_EQ(backend.MessageBoxes().size(), 2u) << "said once";
}

TEST_F(ScoreKeepingTest, ALoginNameNeverLeavesTheFolderOfKeptWork) {
    // A leading dot becomes %2E, and slash, backslash, space and @ turn into their codes, so the
    // login stays one folder name and cannot climb out as "..". Dots further in, the underscore
    // and the hyphen stay as they are.
    const struct {
        const char* login;
        const char* file;
    } cases[] = {
        {"../../etc", "partiture/%2E.%2F..%2Fetc/MARE.txt"},
        {"..", "partiture/%2E./MARE.txt"},
        {"SCUOLA\\anna", "partiture/SCUOLA%5Canna/MARE.txt"},
        {"anna rossi@scuola.it", "partiture/anna%20rossi%40scuola.it/MARE.txt"},
        {"m.bianchi_2-b", "partiture/m.bianchi_2-b/MARE.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        files.files.clear();
        backend.SetLoginName(c.login);
        Open();  // a run holds the file of its login name from its start
        // The slot right-clicked below is already empty, so its code would equal the one
        // remembered and nothing would be written. Forgetting that code forces the write whose
        // path is checked.
        dialog->m_sKeptCode.clear();
        RightClick({400, 140});
        // Has to stop the test when it fails, since the next line reads the first entry.
        ASSERT_EQ(files.files.size(), 1u);
        EXPECT_EQ(files.files.begin()->first, c.file);
    }
}

// A shortened name is the start of the login, a ~ and 16 characters. The first two logins differ
// in their last letter alone, far beyond the part kept, so the 16 characters must tell them apart.
// For the third, 70 letters and one %20 make 73, over the 72 that are kept, so the cut falls back
// to 70. A name of exactly 96 is left whole.
TEST(KeptFiles, ALoginNameTooLongForAFolderIsShortenedAndStaysItsOwn) {
    const std::string a = std::string(300, 'a');
    const std::string b = std::string(299, 'a') + "b";
    const std::string spaced = std::string(70, 'x') + std::string(230, ' ');
    for (const std::string& login : {a, b, spaced}) {
        const std::string folder = UserFolderName(login);
        EXPECT_LE(folder.size(), 96u) << folder;
        EXPECT_EQ(folder.find('/'), std::string::npos);
        EXPECT_EQ(folder.substr(folder.rfind('~') + 1).size(), 16u) << folder;
    }
    EXPECT_NE(UserFolderName(a), UserFolderName(b));
    EXPECT_EQ(UserFolderName(a).substr(0, 72), std::string(72, 'a'));
    EXPECT_EQ(UserFolderName(spaced).substr(70, 1), "~")
        << "never inside a %XX: " << UserFolderName(spaced);
    EXPECT_EQ(UserFolderName(std::string(96, 'a')), std::string(96, 'a'));
}

TEST_F(ScoreKeepingTest, ACodeReopensTheScoreAsItWasLeftWithNothingToUndo) {
    Open();
    Compose();
    const std::string code = EncodeScore(0, dialog->m_slots);
    // Copies, because the dialog is destroyed below and the next program fills the same region
    // table again.
    const ScoreSlots slots = dialog->m_slots;
    const std::array<CRect, REGION_COUNT> regions = RegionTable;
    const CSurface left = backend.Presented();
    dialog->DestroyWindow();
    dialog.reset();

    // The code as the launcher passes it: last, so that it also gives the scene.
    CHeadlessProgram again("/usr/lib/quorvel/quorvel --partitura " + code);
    again.backend.SetFiles(files);
    ASSERT_TRUE(again.Create());
    again.Pump();
    EXPECT_TRUE(again.backend.MessageBoxes().empty());
    // The slots are compared by their own rule, and the regions after them, because opening has to
    // restore both the contents and the places that can be hit.
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        EXPECT_TRUE(SameSlot(again.dialog->m_slots[s], slots[s])) << "slot " << s;
    EXPECT_EQ(RegionTable, regions);
    EXPECT_EQ(again.dialog->m_history.UndoCount(), 0u) << "opening is not a step";
    EXPECT_EQ(again.dialog->m_nSelectedEffect, -1);
    // The same picture but for the name of the effect picked last.
    const CRect name = again.dialog->GetDlgItem(IDC_EFFECT_NAME)->WindowRect();
    for (std::int32_t y = 0; y < 601; ++y)
        for (std::int32_t x = 0; x < 800; ++x) {
            // The name control is left out: the first run picked an effect last, while the
            // reopened one has none selected.
            if (!name.PtInRect({x, y})) {
                ASSERT_EQ(again.backend.Presented().At(x, y), left.At(x, y)) << x << ", " << y;
            }
        }
    EXPECT_TRUE(again.backend.ScoreCodesShown().empty()) << "nothing changed yet";
}

TEST_F(ScoreKeepingTest, ARefusedCodeStartsAPlainRunWithOneBox) {
    ScoreSlots slots{};
    // Fills every slot with an effect and its starting place, so the code is sound and each case
    // below is refused for its own fault alone.
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        slots[s].nEffect = s;
        ComputeSlotGeometry(slots[s], InitialRegions()[REGION_SLOT_FIRST + s], ScoreArea);
    }
    std::string damaged = EncodeScore(2, slots);
    damaged[5] = '*';
    const struct {
        const char* what;
        std::string commandLine;
    } cases[] = {
        {"damaged", "quorvel --partitura " + damaged + " 3"},
        {"of another scene", "quorvel --partitura " + EncodeScore(2, slots) + " 1"},
        {"of another version", "quorvel --partitura 9" + EncodeScore(0, slots).substr(1)},
        {"empty-looking", "quorvel --partitura - 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHeadlessProgram program(c.commandLine);
        program.backend.SetFiles(files);
        std::vector<std::string> slotsWhileShown;
        CSurface shownUnderTheBox;
        // Set before Create() so that no box is missed. It copies the picture while the box is
        // open, since by the end of Pump() the window would be painted in either case.
        program.backend.OnMessageBox(
            [&](const CRecordedMessageBox&) { shownUnderTheBox = program.backend.Presented(); });
        ASSERT_TRUE(program.Create());
        program.Pump();
        ASSERT_EQ(program.backend.MessageBoxes().size(), 1u);
        EXPECT_EQ(program.backend.MessageBoxes()[0].text, "Questa partitura non si pu\xF2 aprire.");
        EXPECT_TRUE(program.backend.MessageBoxes()[0].ownedByMainWindow);
        // A refused code must leave no trace: no slot taken over from it, and the shared regions
        // back at their starting places.
        for (const ScoreSlot& slot : program.dialog->m_slots)
            EXPECT_EQ(slot.nEffect, -1);
        EXPECT_EQ(RegionTable, InitialRegions());
        // The box opens over the painted window, not over an empty one.
        EXPECT_EQ(shownUnderTheBox.Width(), 800);
        EXPECT_EQ(shownUnderTheBox.At(400, 125), BLACK) << "the score's outline";
    }
}

}  // namespace
