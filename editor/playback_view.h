// SPDX-License-Identifier: GPL-3.0-or-later
// What the score shows while it plays: a playhead where the loop is being heard, and each slot
// lit while its own samples are heard, both drawn over the presented picture only, so that at
// rest and after Stop the screen is the one the program painted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/gdi.h"
#include "framework/geometry.h"
#include "framework/presentation_overlay.h"
#include "score/score_model.h"

class CScoreDlg;

// The samples [first, last) of the loop that a slot's clip was laid on; empty for none.
struct CSoundingRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool Holds(std::int64_t sample) const { return first <= sample && sample < last; }
};
using SoundingRanges = std::array<CSoundingRange, SLOT_COUNT>;

// The slots heard at a sample of the loop, a bit per slot: within a track the right column's
// samples replace the left's where both were laid, as the track was rendered.
std::uint32_t LitSlotsAt(const SoundingRanges& ranges, std::uint32_t sample);
// The playhead's line for a sample of a loop of loopBytes: the score's height, two pixels wide,
// its left edge where the sample lies along the score's width.
CRect PlayheadLine(std::uint32_t sample, std::uint32_t loopBytes, const CRect& area);

// The colours the slots are painted in: the screen's, or those of a look of the presentation.
struct CSlotLook {
    ColourValue ground;  // the score's, under the slots
    ColourValue fill;
    ColourValue litFill;
    ColourValue label;
    ColourValue outline;
    ColourValue playhead;
    friend bool operator==(const CSlotLook&, const CSlotLook&) = default;
};
// The screen's: the slots' own fill, a brighter and purer one of the same hue when lit (white
// labels stay as legible on it as on the plain fill), and a red playhead that stands out on
// the white score, the fills and the black lines alike.
inline constexpr CSlotLook DEFAULT_SLOT_LOOK{RGB(255, 255, 255), RGB(153, 204, 204),
                                             RGB(102, 221, 238), RGB(255, 255, 255),
                                             RGB(0, 0, 0),       RGB(204, 0, 0)};

// The playhead: a line in the look's colour.
class CPlayheadOverlay final : public CPresentationOverlay {
public:
    void Show(const CRect& line, ColourValue colour) {
        m_line = line;
        m_colour = colour;
    }
    CRect Extent() const override { return m_line; }
    void Apply(CSurface& picture, const CRect& clip) const override {
        FillOnPicture(picture, m_line, m_colour, clip);
    }

private:
    CRect m_line;
    ColourValue m_colour = 0;
};

// The lit slots: the inside of each track row that holds one painted again as the dialog paints
// the score, on its ground, the lit ones with the brighter fill and a bold label. The rows are
// painted once for what they show and copied from there at each frame, since the moving
// playhead has them applied again where it passes and their labels' text is dear to draw.
class CLitSlotsOverlay final : public CPresentationOverlay {
public:
    explicit CLitSlotsOverlay(CScoreDlg& dialog) : m_dialog(dialog) {}
    std::uint32_t Lit() const { return m_lit; }
    void SetLit(std::uint32_t lit, const CSlotLook& look) {
        m_lit = lit;
        m_look = look;
    }
    CRect Extent() const override;
    void Apply(CSurface& picture, const CRect& clip) const override;

private:
    // What the lit rows are painted from: the lit slots, the look and each slot's place and
    // label.
    struct CPainted {
        std::uint32_t lit = 0;
        CSlotLook look = DEFAULT_SLOT_LOOK;
        std::array<CRect, SLOT_COUNT> rects{};
        std::array<std::int32_t, SLOT_COUNT> placedX{};  // the committed place the label is on
        std::array<std::int32_t, SLOT_COUNT> placedWidth{};
        std::array<const char*, SLOT_COUNT> labels{};
        friend bool operator==(const CPainted&, const CPainted&) = default;
    };
    CPainted Painting() const;

    CScoreDlg& m_dialog;
    std::uint32_t m_lit = 0;
    CSlotLook m_look = DEFAULT_SLOT_LOOK;
    // Where the lit rows are painted, the size of the screen; made at the first need, painted
    // again when what they show has changed.
    mutable std::unique_ptr<CCanvas> m_scratch;
    mutable CPainted m_painted;
};
