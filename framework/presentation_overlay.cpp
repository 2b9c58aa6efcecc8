// SPDX-License-Identifier: GPL-3.0-or-later
// Composing the presented picture: the screen's changed part copied, the overlays applied.
#include "framework/presentation_overlay.h"

#include <algorithm>
#include <utility>

// Keeps the registered overlays in a list sorted by layer and redraws one rectangle of a private
// picture per call. Add, Remove and Invalidate draw nothing: they leave a dirty flag or a stale
// rectangle, which the next Compose joins with the screen's changed part. Compose then copies that
// rectangle from the screen and applies over it, in list order, the overlays that meet it.
// FillOnPicture and FrameOnPicture are clipped drawing helpers for an overlay's Apply.
void CPresentationOverlays::Add(CPresentationOverlay& overlay, OverlayLayer layer) {
    // An overlay has one entry at most: adding it again moves it to the new layer, and where it
    // drew before becomes stale.
    Remove(overlay);
    // Stops at the first strictly higher layer, so an equal layer keeps the order of adding: a
    // second Score goes after the first and before Focus.
    const auto at = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.layer > layer; });
    m_entries.insert(at, Entry{&overlay, layer, {}, true});
}

void CPresentationOverlays::Remove(CPresentationOverlay& overlay) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->overlay == &overlay) {
            // The entry is the one record of where the overlay drew, so its rectangle is saved
            // before the erase.
            m_stale = m_stale.Union(it->drawn);
            m_entries.erase(it);
            return;
        }
    }
}

void CPresentationOverlays::Invalidate(CPresentationOverlay& overlay) {
    for (Entry& e : m_entries)
        if (e.overlay == &overlay)
            e.dirty = true;
}

CRect CPresentationOverlays::Compose(const CSurface& screen, const CRect& changed) {
    const CRect bounds = screen.Bounds();
    CRect area = changed;
    // A new picture holds nothing of the screen yet, so all of it has to be copied, whatever the
    // caller says changed.
    if (m_presented.Width() != screen.Width() || m_presented.Height() != screen.Height()) {
        m_presented = CSurface(screen.Width(), screen.Height());
        area = bounds;
    }
    area = area.Union(std::exchange(m_stale, CRect{}));
    for (Entry& e : m_entries) {
        const CRect now = e.overlay->Extent();
        // The old place is needed as well as the new one, or a moved overlay would leave its
        // former picture behind.
        if (e.dirty || now != e.drawn)
            area = area.Union(e.drawn).Union(now);
    }
    area = area.Intersect(bounds);
    if (area.IsRectEmpty())
        return {};
    // The copy wipes what the overlays drew in this area, so the loop below applies even unchanged
    // ones again where they meet it.
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x)
            m_presented.Set(x, y, screen.At(x, y));
    for (Entry& e : m_entries) {
        e.drawn = e.overlay->Extent().Intersect(bounds);
        e.dirty = false;
        const CRect clip = area.Intersect(e.drawn);
        if (!clip.IsRectEmpty())
            e.overlay->Apply(m_presented, clip);
    }
    return area;
}

void FillOnPicture(CSurface& picture, const CRect& rect, ColourValue colour, const CRect& clip) {
    const CRect r = rect.Intersect(clip).Intersect(picture.Bounds());
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x)
            picture.Set(x, y, colour);
}

void FrameOnPicture(CSurface& picture, const CRect& rect, std::int32_t thickness,
                    ColourValue colour, const CRect& clip) {
    const std::int32_t t = thickness;
    FillOnPicture(picture, {rect.left, rect.top, rect.right, rect.top + t}, colour, clip);
    FillOnPicture(picture, {rect.left, rect.bottom - t, rect.right, rect.bottom}, colour, clip);
    // The sides leave out the rows of the top and bottom bars: with rows 0 to 8 and thickness 2,
    // the bars take rows 0-1 and 6-7, the sides rows 2-5.
    FillOnPicture(picture, {rect.left, rect.top + t, rect.left + t, rect.bottom - t}, colour, clip);
    FillOnPicture(picture, {rect.right - t, rect.top + t, rect.right, rect.bottom - t}, colour,
                  clip);
}
