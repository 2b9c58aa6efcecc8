// SPDX-License-Identifier: GPL-3.0-or-later
// The playhead and the lit slots: which slots sound at a sample, where the line goes, and the
// dialog's frames that follow the audio clock while the score plays.
#include "editor/playback_view.h"

#include <algorithm>

#include "app/score_app.h"
#include "app/score_dlg.h"

// Shows a playing loop through two overlays, without painting into the dialog itself.
// StartPlaybackView registers them and asks for frames; OnFrame reads the play position and hands
// it to ShowPlayback, which turns it into a line and a mask with bit 2t for track t's left slot
// and bit 2t + 1 for its right. The mask kept in m_litSlots is also the memory of the last frame,
// so the rows are invalidated and sounds announced only when it changes. CLitSlotsOverlay paints
// the rows of lit slots into a scratch canvas and copies them from there. StopPlaybackView undoes
// the start.
std::uint32_t LitSlotsAt(const SoundingRanges& ranges, std::uint32_t sample) {
    std::uint32_t lit = 0;
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
        const std::int32_t left = 2 * t, right = 2 * t + 1;
        if (ranges[right].Holds(sample))
            lit |= 1u << right;
        else if (ranges[left].Holds(sample))
            lit |= 1u << left;
    }
    return lit;
}

CRect PlayheadLine(std::uint32_t sample, std::uint32_t loopBytes, const CRect& area) {
    constexpr std::int32_t WIDTH = 2;
    // The product is taken in 64 bits, as a sample times the width can pass 32. Sample 44100 of
    // 88200 on an area from 10 to 610 gives 300, so x is 310; at the loop's very end the clamp
    // holds x at 608.
    const std::int64_t along = loopBytes == 0 ? 0 : std::int64_t{sample} * area.Width() / loopBytes;
    const auto x = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(area.left + along, area.left, area.right - WIDTH));
    return {x, area.top, x + WIDTH, area.bottom};
}

namespace {

// The inside of track t's row: between its lines, inside the score's frame.
CRect TrackInside(const CRect& area, std::int32_t t) {
    const std::int32_t top = area.top + ROW_HEIGHT * t + 1;
    // The last row runs to the frame's bottom line, whatever height is left to it.
    const std::int32_t bottom = t + 1 == TRACK_COUNT ? area.bottom - 1 : top + ROW_HEIGHT - 1;
    return {area.left + 1, top, area.right - 1, bottom};
}

std::uint32_t TracksOf(std::uint32_t slots) {
    std::uint32_t tracks = 0;
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        if (slots & (1u << s))
            tracks |= 1u << (s / 2);
    return tracks;
}

}  // namespace

CRect CLitSlotsOverlay::Extent() const {
    CRect extent;
    const std::uint32_t tracks = TracksOf(m_lit);
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t)
        if (tracks & (1u << t))
            extent = extent.Union(TrackInside(*m_dialog.m_pScoreArea, t));
    return extent;
}

// The region rectangles follow a drag while nX and nWidth hold the committed place, so both are
// part of the comparison.
CLitSlotsOverlay::CPainted CLitSlotsOverlay::Painting() const {
    CPainted p{.lit = m_lit, .look = m_look};
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s) {
        const ScoreSlot& slot = m_dialog.m_slots[s];
        p.rects[s] = *m_dialog.m_pRegions[REGION_SLOT_FIRST + s];
        p.placedX[s] = slot.nX;
        p.placedWidth[s] = slot.nWidth;
        p.labels[s] = slot.nEffect < 0 ? nullptr : m_dialog.m_apszEffectNames[slot.nEffect];
    }
    return p;
}

void CLitSlotsOverlay::Apply(CSurface& picture, const CRect& clip) const {
    const bool made = m_scratch != nullptr;
    if (!made)
        m_scratch = std::make_unique<CCanvas>(picture.Width(), picture.Height(),
                                              m_dialog.Canvas()->Fonts());
    const std::uint32_t tracks = TracksOf(m_lit);
    const CRect& area = *m_dialog.m_pScoreArea;
    CSurface& scratch = m_scratch->Surface();
    // A new canvas holds no rows yet, so it is painted whatever the snapshot says. Rows are
    // painted whole, not just within clip, since later calls copy other parts of them.
    if (CPainted now = Painting(); !made || now != m_painted) {
        m_painted = now;
        for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
            if (!(tracks & (1u << t)))
                continue;
            const CRect inside = TrackInside(area, t);
            scratch.Fill(inside, m_look.ground);
            CDC dc(*m_scratch, inside);
            m_dialog.PaintSlots(dc, 1u << t, m_lit, m_look);
        }
    }
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
        if (!(tracks & (1u << t)))
            continue;
        const CRect part = TrackInside(area, t).Intersect(clip);
        for (std::int32_t y = part.top; y < part.bottom; ++y)
            for (std::int32_t x = part.left; x < part.right; ++x)
                picture.Set(x, y, scratch.At(x, y));
    }
}

void CScoreDlg::StartPlaybackView(const SoundingRanges& sounding) {
    m_sounding = sounding;
    Overlays().Add(m_litSlots, OverlayLayer::Score);
    Overlays().Add(m_playhead, OverlayLayer::Score);
    // Cleared before ShowPlayback(0), so that slots sounding at sample 0 count as newly lit.
    m_litSlots.SetLit(0, SlotLook());
    ShowPlayback(0);
    RequestFrames(true);
}

void CScoreDlg::StopPlaybackView() {
    RequestFrames(false);
    Overlays().Remove(m_playhead);
    Overlays().Remove(m_litSlots);
    m_litSlots.SetLit(0, SlotLook());
}

void CScoreDlg::OnFrame() {
    if (!m_bPlaying)
        return;
    // The tracks started together and loop in step: the first that exists is the clock.
    for (std::uint16_t b = BUF_TRACK0; b <= BUF_TRACK3; ++b) {
        std::uint32_t heard = 0;
        // A missing buffer or a failed query passes the turn to the next track; if none answers,
        // the view stays as it was.
        if (m_pSoundBuffers[b] && m_pSoundBuffers[b]->GetCurrentPosition(&heard, nullptr)) {
            ShowPlayback(heard);
            return;
        }
    }
}

void CScoreDlg::ShowPlayback(std::uint32_t sample) {
    const CSlotLook look = SlotLook();
    m_playhead.Show(PlayheadLine(sample, m_dwBackgroundBytes, *m_pScoreArea), look.playhead);
    const std::uint32_t lit = LitSlotsAt(m_sounding, sample);
    const std::uint32_t was = m_litSlots.Lit();
    if (lit == was)
        return;
    m_litSlots.SetLit(lit, look);
    Overlays().Invalidate(m_litSlots);
    if (!theApp.Options().announceSounds.value_or(false))
        return;
    // From 0b0001 to 0b0101 only bit 2 is new, so a slot that stays lit is not said again.
    for (std::int32_t s = 0; s < SLOT_COUNT; ++s)
        if ((lit & ~was) & (1u << s))
            Announce(m_apszEffectNames[m_nPlayingEffects[s]]);
}
