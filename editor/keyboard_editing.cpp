// SPDX-License-Identifier: GPL-3.0-or-later
// Every gesture without a mouse: the palette, the score and the strip's words as accessible
// items and as the keyboard's focus groups, and what the keys do to the focused item. Space and
// Enter act as a click (an icon, a word) or a double click (a slot); Delete and Backspace clear
// a slot; Shift+arrows move it and + and - stretch its right edge, by the drags' own rules, a
// held key making one step when it is let go; Shift+F10 or Menu on an icon opens its class-sound
// box.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/score_app.h"
#include "app/score_dlg.h"
#include "editor/transport_words.h"

namespace {

constexpr std::uint32_t MODIFIERS = KEY_ALT | KEY_CONTROL | KEY_SHIFT;
constexpr std::int32_t PALETTE_COLUMNS = 5;
constexpr std::int32_t SLOT_COLUMNS = 2;
// Pixels of the score a key moves or stretches a slot by, and with Ctrl (a move) or Shift (a
// stretch) held.
constexpr std::int32_t NUDGE = 1;
constexpr std::int32_t BIG_NUDGE = 10;

const char* const KEYBOARD_HINT = "Tab per muoversi, Spazio per scegliere";

bool IsItemIn(std::uint32_t item, std::uint32_t first, std::int32_t count) {
    return item >= first && item < first + static_cast<std::uint32_t>(count);
}

// Seconds with one decimal and a comma, as Italian writes them.
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    std::string s = text;
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

// A button's caption without its Alt marker, and "Alt+" and that letter.
std::pair<std::string, std::string> CaptionAndShortcut(const CControl& button) {
    const CMnemonic caption = ReadButtonMnemonic(button.GetWindowText());
    return {caption.text, caption.key ? std::string("Alt+") + caption.key : std::string()};
}

// The score's own shortcut: Alt+S, wherever the focus is, as the strip's Alt letters; one press
// one toggle.
constexpr CShortcut SCORE_SHORTCUTS[] = {
    {WM_KEYDOWN, 'S', KEY_ALT, ID_AMBIENCE, false},
};

}  // namespace

void CScoreDlg::SetUpKeyboard() {
    SetShortcuts(SCORE_SHORTCUTS);
    std::vector<CFocusGroup> groups(3);
    for (std::int32_t i = 0; i < EFFECT_COUNT; ++i)
        groups[0].items.push_back(ITEM_EFFECT + static_cast<std::uint32_t>(i));
    groups[0].columns = PALETTE_COLUMNS;
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        groups[1].items.push_back(ITEM_SLOT + static_cast<std::uint32_t>(s));
    groups[1].columns = SLOT_COLUMNS;
    for (std::int32_t k = 0; k < TRANSPORT_WORD_COUNT; ++k)
        groups[2].items.push_back(ITEM_WORD + static_cast<std::uint32_t>(k));
    groups[2].columns = TRANSPORT_WORD_COUNT;
    KeyboardFocus().SetGroups(std::move(groups));
}

std::string CScoreDlg::SlotName(std::int32_t s) const {
    const ScoreSlot& slot = m_slots[s];
    std::string name = "Traccia " + std::to_string(s / 2 + 1) +
                       (s % 2 == 0 ? ", primo posto: " : ", secondo posto: ");
    if (slot.nEffect < 0 || slot.nEffect >= EFFECT_COUNT)
        return name + "vuoto";
    // The samples the slot takes in the loop, by the fraction rule, in seconds.
    const double loop = static_cast<double>(m_dwBackgroundBytes);
    const auto first = static_cast<std::int64_t>(slot.dStartFraction * loop);
    const auto length = static_cast<std::int64_t>(slot.dLengthFraction * loop);
    return name + m_apszEffectNames[slot.nEffect] + ", da " +
           Seconds(static_cast<double>(first) / SOUND_RATE) + " a " +
           Seconds(static_cast<double>(first + length) / SOUND_RATE) + " secondi";
}

void CScoreDlg::DescribeItems(CAccessibleItems& items) const {
    const auto control = [this](std::uint16_t id) -> const CControl* {
        for (const auto& c : Controls())
            if (c->GetDlgCtrlID() == id)
                return c.get();
        return nullptr;
    };
    items.push_back({.id = ITEM_AMBIENCE,
                     .role = AccessibleRole::Button,
                     .name = AmbienceName(),
                     .state = ACCESSIBLE_TOGGLE | (m_bAmbienceHeard ? ACCESSIBLE_PRESSED : 0u),
                     .action = AccessibleAction::Click,
                     .shortcut = "Alt+S"});
    const CControl* picture = control(IDC_SCENE_PICTURE);
    items.push_back({.id = ITEM_SCENE,
                     .name = SceneTable::titles[m_nScene],
                     .bounds = picture ? picture->WindowRect() : CRect{}});
    items.push_back({.id = ITEM_HINT, .name = KEYBOARD_HINT});

    const CRect& palette = *m_pRegions[REGION_PALETTE];
    items.push_back(
        {.id = ITEM_PALETTE, .role = AccessibleRole::Grid, .name = "Effetti", .bounds = palette});
    for (std::int32_t row = 0; row < EFFECT_COUNT / PALETTE_COLUMNS; ++row) {
        // The cells as the palette's click finds them: from one pixel outside the rectangle,
        // the last column and row reaching its edge.
        const std::uint32_t rowId = ITEM_PALETTE_ROW + static_cast<std::uint32_t>(row);
        const std::int32_t top = std::max(palette.top, palette.top - 1 + PALETTE_CELL * row);
        const std::int32_t bottom =
            std::min(palette.bottom, palette.top - 1 + PALETTE_CELL * (row + 1));
        items.push_back({.id = rowId,
                         .parent = ITEM_PALETTE,
                         .role = AccessibleRole::Row,
                         .bounds = {palette.left, top, palette.right, bottom}});
        for (std::int32_t column = 0; column < PALETTE_COLUMNS; ++column) {
            const std::int32_t effect = column + PALETTE_COLUMNS * row;
            const std::int32_t left =
                std::max(palette.left, palette.left - 1 + PALETTE_CELL * column);
            const std::int32_t right = column == PALETTE_COLUMNS - 1
                                           ? palette.right
                                           : palette.left - 1 + PALETTE_CELL * (column + 1);
            items.push_back({.id = ITEM_EFFECT + static_cast<std::uint32_t>(effect),
                             .parent = rowId,
                             .role = AccessibleRole::GridCell,
                             .name = m_apszEffectNames[effect],
                             .state = ACCESSIBLE_FOCUSABLE |
                                      (effect == m_nSelectedEffect ? ACCESSIBLE_SELECTED : 0u),
                             .bounds = {left, top, right, bottom},
                             .action = AccessibleAction::Click});
        }
    }

    const CRect& area = *m_pScoreArea;
    items.push_back(
        {.id = ITEM_SCORE, .role = AccessibleRole::Grid, .name = "Partitura", .bounds = area});
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
        const std::uint32_t rowId = ITEM_TRACK + static_cast<std::uint32_t>(t);
        const std::int32_t top = area.top + ROW_HEIGHT * t;
        items.push_back({.id = rowId,
                         .parent = ITEM_SCORE,
                         .role = AccessibleRole::Row,
                         .name = "Traccia " + std::to_string(t + 1),
                         .bounds = {area.left, top, area.right,
                                    t == TRACK_COUNT - 1 ? area.bottom : top + ROW_HEIGHT}});
        for (std::int32_t s = 2 * t; s <= 2 * t + 1; ++s)
            items.push_back({.id = ITEM_SLOT + static_cast<std::uint32_t>(s),
                             .parent = rowId,
                             .role = AccessibleRole::GridCell,
                             .name = SlotName(s),
                             .state = ACCESSIBLE_FOCUSABLE,
                             .bounds = *m_pRegions[REGION_SLOT_FIRST + s],
                             .action = AccessibleAction::Place});
    }

    items.push_back({.id = ITEM_WORDS,
                     .role = AccessibleRole::Toolbar,
                     .name = "Comandi",
                     .bounds = *m_pRegions[REGION_TRANSPORT]});
    const bool kiosk = theApp.WindowOptions().kiosk;
    for (std::int32_t k = 0; k < TRANSPORT_WORD_COUNT; ++k) {
        const TransportWord& word = TRANSPORT_WORDS[k];
        const CControl* button = control(word.controlId);
        const auto [name, shortcut] =
            button ? CaptionAndShortcut(*button) : std::pair<std::string, std::string>{};
        const CRect& strip = *m_pRegions[REGION_TRANSPORT];
        items.push_back({.id = ITEM_WORD + static_cast<std::uint32_t>(k),
                         .parent = ITEM_WORDS,
                         .role = AccessibleRole::Button,
                         .name = name,
                         .state = ACCESSIBLE_FOCUSABLE |
                                  (kiosk && word.controlId == IDC_EXIT ? ACCESSIBLE_DISABLED : 0u),
                         .bounds = {word.firstX, strip.top, word.lastX + 1, strip.bottom},
                         .action = AccessibleAction::Click,
                         .shortcut = shortcut});
    }
}

void CScoreDlg::OnItemAction(std::uint32_t item, std::uint32_t) {
    if (IsItemIn(item, ITEM_EFFECT, EFFECT_COUNT)) {
        SelectEffect(static_cast<std::int32_t>(item - ITEM_EFFECT));
    } else if (IsItemIn(item, ITEM_SLOT, SLOT_COUNT)) {
        const auto s = static_cast<std::int32_t>(item - ITEM_SLOT);
        const ScoreSlot before = m_slots[s];
        AssignSlot(s);
        if (SameSlot(before, m_slots[s]))
            AnnounceSlot(s);  // nothing changed: the slot is said as it is
    } else if (IsItemIn(item, ITEM_WORD, TRANSPORT_WORD_COUNT)) {
        (this->*TRANSPORT_WORDS[item - ITEM_WORD].run)();
    } else if (item == ITEM_AMBIENCE) {
        OnAmbience();
    }
}

void CScoreDlg::OnKeyDown(std::uint32_t key, std::uint32_t flags) {
    const std::uint32_t item = KeyboardFocus().Focused();
    const std::uint32_t modifiers = flags & MODIFIERS;
    const bool held = (flags & KEY_REPEAT) != 0;
    if (IsItemIn(item, ITEM_SLOT, SLOT_COUNT)) {
        const auto s = static_cast<std::int32_t>(item - ITEM_SLOT);
        if ((key == VK_LEFT || key == VK_RIGHT) &&
            (modifiers == KEY_SHIFT || modifiers == (KEY_SHIFT | KEY_CONTROL))) {
            const std::int32_t by = modifiers & KEY_CONTROL ? BIG_NUDGE : NUDGE;
            NudgeSlot(s, key == VK_LEFT ? -by : by, false, key);
            return;
        }
        if ((key == VK_ADD || key == VK_SUBTRACT) && (modifiers == 0 || modifiers == KEY_SHIFT)) {
            const std::int32_t by = modifiers & KEY_SHIFT ? BIG_NUDGE : NUDGE;
            NudgeSlot(s, key == VK_SUBTRACT ? -by : by, true, key);
            return;
        }
        if ((key == VK_DELETE || key == VK_BACK) && modifiers == 0 && !held) {
            const ScoreSlot before = m_slots[s];
            ClearSlot(s);
            if (SameSlot(before, m_slots[s]))
                AnnounceSlot(s);
            return;
        }
    }
    if (IsItemIn(item, ITEM_EFFECT, EFFECT_COUNT) && !held &&
        ((key == VK_F10 && modifiers == KEY_SHIFT) || (key == VK_APPS && modifiers == 0))) {
        if (ClassSoundsOffered())
            OpenClassSoundBox(static_cast<std::int32_t>(item - ITEM_EFFECT));
        return;
    }
    if (item != 0 && (key == VK_SPACE || key == VK_RETURN) && modifiers == 0 && !held)
        OnItemAction(item, 0);
}

void CScoreDlg::NudgeSlot(std::int32_t s, std::int32_t dx, bool stretch, std::uint32_t key) {
    // While the mouse drags, the rectangle runs ahead of the record: the drag has it.
    if (m_nDragMode != DRAG_NONE)
        return;
    if (m_keyStep.slot != s || m_keyStep.key != key) {
        FinishKeyStep();
        m_keyStep = {s, key, m_slots[s]};
    }
    // The drags' limits: inside the score, never narrower than MIN_SLOT_WIDTH; a place that
    // breaks one is refused whole.
    CRect& rect = *m_pRegions[REGION_SLOT_FIRST + s];
    const CRect& area = *m_pScoreArea;
    if (stretch) {
        const std::int32_t newRight = rect.right + dx;
        if (!(newRight < area.right && newRight - rect.left >= MIN_SLOT_WIDTH))
            return;
        rect.right = newRight;
    } else {
        const std::int32_t newLeft = rect.left + dx;
        const std::int32_t newRight = rect.right + dx;
        if (!(area.left < newLeft && newRight < area.right))
            return;
        rect.left = newLeft;
        rect.right = newRight;
    }
    // The record follows at once, so that the label and the name move with the slot; the
    // history and the kept code wait for the key's release.
    ComputeSlotGeometry(m_slots[s], rect, area);
    InvalidateScore();
}

void CScoreDlg::FinishKeyStep() {
    const CKeyStep step = std::exchange(m_keyStep, {});
    if (step.slot < 0)
        return;
    m_history.Record(step.slot, step.before, m_slots[step.slot]);
    KeepScore();
    AnnounceSlot(step.slot);  // also where the slot could go no further
}

bool CScoreDlg::ContinuesKeyStep(const CMessage& m) const {
    return (m.message == WM_KEYDOWN && m.key == m_keyStep.key && (m.keyFlags & KEY_REPEAT)) ||
           m.message == WM_PAINT || m.message == WM_MOUSEMOVE || m.message == WM_CAPTURE;
}

void CScoreDlg::AnnounceSlot(std::int32_t s, std::string_view done) {
    Announce(std::string(done) + SlotName(s));
}
