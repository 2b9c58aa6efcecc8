// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the main dialog: its template, the state it starts in, the scene from the
// command line and the title it gives, the ways it ends (and those kiosk shuts), the launcher's
// message shown over it or alone, and the failures it survives in silence.
#include <gtest/gtest.h>

#include "support/dialog_fixture.h"

namespace {

// Runs the main dialog on a test backend, from its start to its end, and checks what it shows and
// how it ends. Input is queued by Key, Post or backend.Post and takes effect when Pump, or the
// dialog's own modal loop, handles it, so a test queues first, then pumps, then checks. What a
// test hides, or the launcher's message it sets, has to be in place before the dialog starts. The
// derived fixtures differ only in the command line they pass on.
class StartupTest : public DialogFixture {
protected:
    explicit StartupTest(std::string line = "/usr/bin/quorvel") : DialogFixture(std::move(line)) {}
    // Null means either that the dialog has no such control or that the control holds no image.
    // The cast is unchecked, so the id must belong to a CControl.
    BitmapHandle ImageOf(std::uint16_t control) {
        auto* c = static_cast<CControl*>(dialog->GetDlgItem(control));
        return c ? c->Image() : nullptr;
    }
};

TEST_F(StartupTest, TemplatePlacesTheTwelveControlsInClientPixels) {
    CScoreDlg& dlg = Start();
    EXPECT_EQ(dlg.WindowRect(), (CRect{0, 0, 800, 601}));
    struct Placement {
        std::uint16_t id;
        CRect rect;  // text and button controls: their template rectangle in pixels
    };
    const Placement texts[] = {
        {IDC_HINT_TEXT, {12, 427, 275, 512}}, {IDC_EFFECT_NAME, {61, 320, 192, 335}},
        {IDC_EXIT, {12, 575, 51, 590}},       {IDC_LISTEN, {51, 577, 97, 590}},
        {IDC_STOP, {102, 575, 151, 590}},     {IDC_RECORD, {159, 575, 203, 590}},
    };
    for (const Placement& p : texts)
        EXPECT_EQ(dlg.GetDlgItem(p.id)->WindowRect(), p.rect) << p.id;
    // Bitmap controls take their image's size at their template position.
    const std::pair<std::uint16_t, CPoint> images[] = {
        {IDC_SCENE_PICTURE, {347, 254}}, {IDC_BANNER, {0, 0}},
        {IDC_PALETTE, {61, 145}},        {IDC_QUOTE_OPEN, {12, 382}},
        {IDC_QUOTE_CLOSE, {219, 514}},   {IDC_SCENE_LABEL, {352, 86}},
    };
    // Only the corner is compared, because the size depends on the bitmap and not on the template.
    for (auto [id, topLeft] : images) {
        const CRect r = dlg.GetDlgItem(id)->WindowRect();
        EXPECT_EQ((CPoint{r.left, r.top}), topLeft) << id;
    }
    // An ASSERT, since index 11 below would be out of range in a shorter list. The two tables
    // above name six controls each, so together they cover all twelve.
    ASSERT_EQ(dlg.Controls().size(), 12u);
    EXPECT_EQ(dlg.Controls()[0]->GetDlgCtrlID(), IDC_HINT_TEXT);
    EXPECT_EQ(dlg.Controls()[11]->GetDlgCtrlID(), IDC_SCENE_LABEL);
    EXPECT_EQ(dlg.GetDlgItem(IDC_HINT_TEXT)->GetWindowText(),
              "Per collocare un effetto, CLIC sulla sua icona, poi due CLIC su una locazione della "
              "partitura. Per modificare durate e posizioni, ridimensionare e trascinare le "
              "relative locazioni. Un CLIC col pulsante destro sulla locazione per cancellare "
              "un'assegnazione");
}

TEST_F(StartupTest, StartsWithNothingSelectedAndTheStateValuesSet) {
    CScoreDlg& dlg = Start();
    // The command line here carries no scene number, which leaves the scene at index 0.
    EXPECT_EQ(dlg.m_nScene, 0);
    EXPECT_EQ(dlg.GetDlgItem(IDC_EFFECT_NAME)->GetWindowText(), "");
    EXPECT_EQ(dlg.m_nSelectedEffect, -1);
    EXPECT_EQ(dlg.m_nDragMode, DRAG_NONE);
    EXPECT_EQ(dlg.m_nDragRegion, 0);
    EXPECT_EQ(dlg.m_bPlaying, 0);
    EXPECT_EQ(dlg.m_nSampleRate, 11025);
    EXPECT_EQ(dlg.m_dwPreviewBytes, 65798u);
    EXPECT_EQ(dlg.m_dwPreviewFillBytes, 65798u);
    EXPECT_EQ(dlg.m_wFileCounter, 0);
    EXPECT_EQ(dlg.m_hInstance, &resources);
    // The effect tables run in parallel: index 23 gives both the name shown and the file's base
    // name. The scene tables do the same, with index 4 giving the market's file and picture.
    EXPECT_STREQ(dlg.m_apszEffectNames[23], "Mitragliatrice");
    EXPECT_STREQ(dlg.m_apszEffectFiles[23], "GUNFIRE2");
    EXPECT_STREQ(dlg.m_apszSceneFiles[4], "MERCATO");
    EXPECT_EQ(dlg.m_awScenePictures[4], IDB_PICTURE_MARKET);
    EXPECT_EQ(dlg.m_awSceneLabels[1], IDB_LABEL_AIRPORT);
    EXPECT_EQ(dlg.m_hSizeCursor, LoadCursor(nullptr, IDC_SIZEWE));
}

TEST_F(StartupTest, DialogIsWhiteAndTheHintIsInTheTextColour) {
    Start();
    Pump();
    const CSurface& shown = backend.Presented();
    EXPECT_EQ(shown.At(320, 300), DIALOG_BK_COLOUR);  // where nothing is drawn
    // The box font fills each character's inside: the hint's first line is centred in its
    // control and drawn in the dialog's text colour.
    bool textColourSeen = false;
    // Scans one pixel row, y 432, five below the hint's top at 427, across the control's width
    // from 12 up to 275. One pixel in the text colour is enough, so the test does not depend on
    // where a letter falls.
    for (std::int32_t x = 12; x < 275; ++x)
        textColourSeen |= shown.At(x, 427 + 5) == DIALOG_TEXT_COLOUR;
    EXPECT_TRUE(textColourSeen);
    EXPECT_EQ(shown.At(13, 432), DIALOG_BK_COLOUR);  // a centred line leaves the left edge white
    EXPECT_EQ(backend.BigIcon(), dialog->m_hIcon);
    EXPECT_EQ(backend.SmallIcon(), dialog->m_hIcon);
}

TEST_F(StartupTest, EnterAndEscEndAtOnceLeavingTheSoundAlone) {
    // Both keys end the dialog, but with different codes: Enter gives IDOK and Esc gives IDCANCEL.
    for (auto [key, code] : {std::pair{VK_RETURN, IDOK}, std::pair{VK_ESCAPE, IDCANCEL}}) {
        Start();
        Key(key);
        Pump();
        EXPECT_TRUE(dialog->IsEnded());
        EXPECT_EQ(dialog->EndCode(), code);
        // Closes this pass's window before the next pass starts a dialog again.
        dialog->DestroyWindow();
    }
}

TEST_F(StartupTest, HiddenButtonsAnswerTheirAltLettersAndF1DoesNothing) {
    CScoreDlg& dlg = Start();
    Key(VK_F1);
    Key('E');  // without Alt: nothing
    Pump();
    EXPECT_FALSE(dlg.IsEnded());
    Key('E', KEY_ALT);
    Pump();
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDOK);  // Exit ends through OnOK
}

TEST_F(StartupTest, DoModalRunsUntilTheEndAndTheApplicationReturnsFalse) {
    // Queued before the call because InitInstance returns only once the modal dialog has ended;
    // with no key waiting, nothing here would end it.
    Key(VK_ESCAPE);
    // In MFC, false from InitInstance means that the application goes on to exit without entering
    // its main message loop.
    EXPECT_EQ(theApp.InitInstance(), false);
    EXPECT_FALSE(backend.WindowOpen());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

TEST_F(StartupTest, WithoutAWindowTheDialogEndsAtOnce) {
    backend.FailWindow();
    CScoreDlg dlg;
    // With no window there is no loop to run, so DoModal returns -1, which is neither IDOK nor
    // IDCANCEL, and no queued key is needed.
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(StartupTest, MissingResourcesAreSilent) {
    // Hidden before Start, so that the dialog already misses them when it loads its icon, images
    // and cursors.
    resources.Hide(ResourceKind::Icon, IDR_MAINFRAME);
    resources.Hide(ResourceKind::Bitmap, IDB_PICTURE_SEA);
    resources.Hide(ResourceKind::Bitmap, IDB_BANNER);
    resources.Hide(ResourceKind::Cursor, IDC_HAND_POINT);
    resources.Hide(ResourceKind::Cursor, IDC_HAND_GRAB);
    CScoreDlg& dlg = Start();
    Pump();
    EXPECT_EQ(dlg.m_hIcon, nullptr);
    EXPECT_EQ(backend.BigIcon(), nullptr);
    EXPECT_EQ(ImageOf(IDC_SCENE_PICTURE), nullptr);
    EXPECT_EQ(ImageOf(IDC_BANNER), nullptr);
    EXPECT_EQ(dlg.m_hPointCursor, nullptr);
    EXPECT_EQ(dlg.m_hGrabCursor, nullptr);
    EXPECT_NE(dlg.m_hSizeCursor, nullptr);  // the system's own
    EXPECT_TRUE(backend.MessageBoxes().empty());
    EXPECT_EQ(backend.Presented().At(400, 400), DIALOG_BK_COLOUR);  // no picture: white
    Key(VK_ESCAPE);
    Pump();
    EXPECT_TRUE(dlg.IsEnded());
}

class CityStartupTest : public StartupTest {
protected:
    CityStartupTest() : StartupTest("/usr/bin/quorvel 3") {}
};

TEST_F(CityStartupTest, TheTitleForPanelsNamesTheSceneInUtf8) {
    Start();
    // The title is UTF-8, unlike the program's own texts, where one byte such as \xf2 stands for
    // an accented letter.
    EXPECT_EQ(backend.Title(), "Quorvel \u2013 In citt\u00e0");
}

class KioskStartupTest : public StartupTest {
protected:
    KioskStartupTest() : StartupTest("/usr/lib/quorvel/quorvel --kiosk 1") {}
};

TEST_F(KioskStartupTest, EnterEscAndExitDoNothingAndCtrlAltQEnds) {
    CScoreDlg& dlg = Start();
    // Everything up to the first Pump would end the dialog outside kiosk or is half of the
    // Ctrl+Alt+Q chord. All of it is handled in one go, so a single check shows that none of it
    // got through.
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    Key('E', KEY_ALT);
    Post(WM_LBUTTONDOWN, {195, 30});
    Post(WM_LBUTTONUP, {195, 30});  // Esci on the strip
    Key('Q', KEY_CONTROL);
    Key('Q', KEY_ALT);
    backend.Post({.message = WM_CLOSE});  // Alt+F4, a panel's close, the last window's quit
    Pump();
    EXPECT_FALSE(dlg.IsEnded());
    // Both modifiers must be held together; either one alone was ignored above.
    Key('Q', KEY_CONTROL | KEY_ALT);
    Pump();
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
}

TEST_F(StartupTest, TheWindowManagersCloseEndsOutsideKiosk) {
    CScoreDlg& dlg = Start();
    backend.Post({.message = WM_CLOSE});
    Pump();
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
}

TEST_F(StartupTest, CtrlAltQEndsOutsideKioskToo) {
    CScoreDlg& dlg = Start();
    Key('Q', KEY_CONTROL | KEY_ALT);
    Pump();
    EXPECT_TRUE(dlg.IsEnded());
}

TEST_F(StartupTest, TheLaunchersNoticeIsShownOverTheDialogOnce) {
    // The flag after the text tells the two kinds of message apart: with false the dialog still
    // runs, with true the program ends after the message.
    backend.SetLauncherMessage({"Quorvel parte lo stesso, ma:\n\nmanca il suono", false});
    theApp.Attach(backend, backend, resources);
    std::vector<CRecordedMessageBox> seen;
    backend.OnMessageBox([&](const CRecordedMessageBox& box) {
        seen.push_back(box);
        // Checked inside the callback, while the box is up, because the window is already closed
        // when InitInstance returns.
        EXPECT_TRUE(backend.WindowOpen());
    });
    Key(VK_ESCAPE);
    EXPECT_EQ(theApp.InitInstance(), false);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Quorvel parte lo stesso, ma:\n\nmanca il suono");
    EXPECT_EQ(seen[0].caption, "Quorvel");
    EXPECT_TRUE(seen[0].ownedByMainWindow);
}

TEST_F(StartupTest, TheLaunchersFailureIsShownAloneAndTheProgramEnds) {
    backend.SetLauncherMessage({"Quorvel non pu\xf2 partire.", true});
    // Should a dialog open after all, this key would end it, and the checks below would fail
    // instead of the test waiting for input.
    Key(VK_ESCAPE);
    theApp.Attach(backend, backend, resources);
    theApp.InitInstance();
    // The failure reaches the caller as exit code 1.
    EXPECT_EQ(theApp.ExitInstance(), 1);
    ASSERT_EQ(backend.MessageBoxes().size(), 1u);
    EXPECT_EQ(backend.MessageBoxes()[0].text, "Quorvel non pu\xf2 partire.");
    EXPECT_FALSE(backend.MessageBoxes()[0].ownedByMainWindow);
    EXPECT_FALSE(backend.WindowOpen());
    // Nothing was ever presented, so the dialog did not even appear briefly behind the message.
    EXPECT_EQ(backend.PresentCount(), 0);
}

TEST_F(CityStartupTest, CommandLineChoosesTheScenesPictureAndLabel) {
    CScoreDlg& dlg = Start();
    // Scenes count from 1 on the command line and from 0 in the dialog, so 3 becomes index 2.
    EXPECT_EQ(dlg.m_nScene, 2);
    // Without these two checks a missing bitmap would pass unnoticed, as null would equal null
    // below. The comparisons also need LoadBitmap to give the same handle each time it loads the
    // same id.
    ASSERT_NE(LoadBitmap(&resources, IDB_PICTURE_CITY), nullptr);
    ASSERT_NE(LoadBitmap(&resources, IDB_LABEL_CITY), nullptr);
    EXPECT_EQ(ImageOf(IDC_SCENE_PICTURE), LoadBitmap(&resources, IDB_PICTURE_CITY));
    EXPECT_EQ(ImageOf(IDC_SCENE_LABEL), LoadBitmap(&resources, IDB_LABEL_CITY));
}

}  // namespace
