// SPDX-License-Identifier: GPL-3.0-or-later
// Overlays over the presented picture: shown by the backend, never on the screen that GetPixel
// and the XOR outline use; shown anew where they were when they move or go, in their layers'
// order. And what the dialog hands the backend of its accessible items and announcements.
#include <gtest/gtest.h>

#include "framework/modal_box.h"
#include "support/dialog_fixture.h"

namespace {

constexpr ColourValue RED = RGB(255, 0, 0);
constexpr ColourValue BLUE = RGB(0, 0, 255);

// A solid rectangle of one colour, moved by the test.
class CPatch final : public CPresentationOverlay {
public:
    CPatch(CRect rect, ColourValue colour) : rect(rect), colour(colour) {}
    CRect Extent() const override { return rect; }
    void Apply(CSurface& picture, const CRect& clip) const override {
        ++applied;
        FillOnPicture(picture, rect, colour, clip);
    }
    CRect rect;
    ColourValue colour;
    mutable int applied = 0;
};

class PresentationOverlayTest : public DialogFixture {
protected:
    void SetUp() override {
        Start();
        dialog->UpdateWindow();
    }
    ColourValue Shown(std::int32_t x, std::int32_t y) const { return backend.Presented().At(x, y); }
};

TEST_F(PresentationOverlayTest, AnOverlayIsShownButNeverReadBack) {
    const ColourValue under = Screen(20, 400);
    const ColourValue corner = Screen(15, 395);
    CPatch patch({10, 390, 40, 410}, RED);
    dialog->Overlays().Add(patch, OverlayLayer::Focus);
    dialog->UpdateWindow();
    EXPECT_EQ(Shown(20, 400), RED);
    EXPECT_EQ(Shown(9, 400), Screen(9, 400));
    CClientDC dc(dialog.get());
    EXPECT_EQ(dc.GetPixel({20, 400}), under);
    EXPECT_EQ(Screen(20, 400), under);

    // The XOR outline works on the screen's own pixels, the overlay staying over it.
    dc.DrawFocusRect({15, 395, 30, 405});
    dialog->UpdateWindow();
    EXPECT_NE(Screen(15, 395), corner);
    EXPECT_EQ(Shown(15, 395), RED);
    dc.DrawFocusRect({15, 395, 30, 405});
    EXPECT_EQ(Screen(15, 395), corner);
    dialog->Overlays().Remove(patch);
}

TEST_F(PresentationOverlayTest, MovedOrRemovedTheOldPlaceShowsTheScreenAgain) {
    const ColourValue under = Screen(20, 400);
    CPatch patch({10, 390, 40, 410}, RED);
    dialog->Overlays().Add(patch, OverlayLayer::Focus);
    dialog->UpdateWindow();
    patch.rect = {100, 390, 130, 410};  // a new extent is noticed without being told
    dialog->UpdateWindow();
    EXPECT_EQ(Shown(20, 400), under);
    EXPECT_EQ(Shown(110, 400), RED);

    patch.colour = BLUE;  // a change inside the same extent is told
    dialog->UpdateWindow();
    EXPECT_EQ(Shown(110, 400), RED);
    dialog->Overlays().Invalidate(patch);
    dialog->UpdateWindow();
    EXPECT_EQ(Shown(110, 400), BLUE);

    dialog->Overlays().Remove(patch);
    dialog->UpdateWindow();
    EXPECT_EQ(Shown(110, 400), Screen(110, 400));
}

TEST_F(PresentationOverlayTest, LayersApplyLowestFirstAndRepaintsUnderThemKeepThem) {
    CPatch focus({10, 390, 40, 410}, RED);
    CPatch look({0, 380, 60, 420}, BLUE);
    dialog->Overlays().Add(focus, OverlayLayer::Focus);
    dialog->Overlays().Add(look, OverlayLayer::Look);
    dialog->UpdateWindow();
    EXPECT_EQ(Shown(20, 400), RED);
    EXPECT_EQ(Shown(5, 400), BLUE);

    // The program repaints under the overlays: they are applied again over the new pixels, and
    // nothing is applied where nothing changed.
    const int before = focus.applied;
    dialog->UpdateWindow();
    EXPECT_EQ(focus.applied, before);
    dialog->InvalidateRect(nullptr, true);
    dialog->UpdateWindow();
    EXPECT_GT(focus.applied, before);
    EXPECT_EQ(Shown(20, 400), RED);
    EXPECT_EQ(Shown(5, 400), BLUE);
    EXPECT_EQ(Shown(100, 400), Screen(100, 400));
    dialog->Overlays().Remove(focus);
    dialog->Overlays().Remove(look);
}

// A box saying one line, with two buttons.
class CSayingBox final : public CModalBox {
public:
    explicit CSayingBox(CDialog& owner)
        : CModalBox(owner, "Prova", {200, 20}, {{7, "&Usa"}, {8, "&Chiudi", false}}, 2) {}
    std::vector<std::uint16_t> commands;

private:
    void OnPaintContent(CDC&) override {}
    void OnCommand(std::uint16_t id) override {
        commands.push_back(id);
        EndBox(id);
    }
    void DescribeContent(CAccessibleItems& items) const override {
        items.push_back({.id = BOX_ITEM + 1, .parent = BOX_ITEM, .name = "Pronto."});
    }
};

TEST_F(PresentationOverlayTest, AnOpenBoxIsADialogWithItsButtonsAndActsOnTheirAction) {
    CSayingBox box(*dialog);
    CAccessibleItems seen;
    backend.Then([&] {
        seen = backend.Items();
        backend.Post({.message = WM_ACCESSIBLE_ACTION, .key = BOX_BUTTON_ITEM + 8});  // disabled
        backend.Post({.message = WM_ACCESSIBLE_ACTION, .key = BOX_BUTTON_ITEM + 7});
    });
    EXPECT_EQ(box.DoModal(), 7);
    EXPECT_EQ(box.commands, (std::vector<std::uint16_t>{7}));

    const CAccessibleItem* frame = FindItem(seen, BOX_ITEM);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role, AccessibleRole::Dialog);
    EXPECT_EQ(frame->name, "Prova");
    EXPECT_EQ(frame->bounds, box.BoxRect());
    const CAccessibleItem* text = FindItem(seen, BOX_ITEM + 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->name, "Pronto.");
    const CAccessibleItem* use = FindItem(seen, BOX_BUTTON_ITEM + 7);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->role, AccessibleRole::Button);
    EXPECT_EQ(use->name, "Usa");
    EXPECT_EQ(use->shortcut, "Alt+U");
    EXPECT_EQ(use->state, ACCESSIBLE_FOCUSABLE | ACCESSIBLE_FOCUSED);
    EXPECT_EQ(use->bounds, box.ButtonRect(7));
    const CAccessibleItem* close = FindItem(seen, BOX_BUTTON_ITEM + 8);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->state, ACCESSIBLE_FOCUSABLE | ACCESSIBLE_DISABLED);

    // Closed, the box is gone from the description.
    EXPECT_EQ(FindItem(backend.Items(), BOX_ITEM), nullptr);
}

TEST_F(PresentationOverlayTest, AnnouncementsComeAfterTheItemsTheyAreAbout) {
    const int updates = backend.ItemUpdates();
    backend.ClearAnnouncements();
    dialog->Announce("Ascolto");
    EXPECT_TRUE(backend.Announcements().empty());
    dialog->UpdateWindow();
    EXPECT_EQ(backend.Announcements(), (std::vector<std::string>{"Ascolto"}));
    // The same items are not handed over again.
    dialog->UpdateWindow();
    EXPECT_EQ(backend.ItemUpdates(), updates);
    EXPECT_EQ(backend.Announcements().size(), 1u);
}

}  // namespace
