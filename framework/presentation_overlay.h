// SPDX-License-Identifier: GPL-3.0-or-later
// Decorations over the picture the window shows (the focus ring, a high-contrast look, the
// playhead, lit slots, handles): applied to the presented copy of the screen, never to the screen.
//
// The screen (the dialog's framebuffer) stays the program's own: GetPixel, the slot rule that
// reads it and DrawFocusRect's XOR see only what the program painted. Before each present the
// dialog copies the changed part of the screen into the presented picture and applies every
// overlay over it, lowest layer first; every backend shows that picture (the window, the page's
// canvas, the headless backend's Presented()). Overlays are owned by whoever adds them and must
// outlive their registration (Remove them before they go).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/geometry.h"
#include "framework/surface.h"

class CPresentationOverlay {
public:
    virtual ~CPresentationOverlay() = default;
    // The client rectangle it draws into now; empty when it shows nothing.
    virtual CRect Extent() const = 0;
    // Draws over `picture`, which holds the screen with the lower overlays already applied,
    // changing only pixels inside `clip` (a part of Extent(); the same part may be applied again
    // after the screen under it changed, so Apply must give the same pixels for the same input).
    virtual void Apply(CSurface& picture, const CRect& clip) const = 0;
};

// The order overlays are applied in, lowest first: a look that recolours the whole picture, then
// what marks the score, then the keyboard's focus, which nothing may hide.
enum class OverlayLayer : std::int32_t {
    Look = 0,
    Score = 10,
    Handles = 20,
    Focus = 30,
};

// The dialog's overlays and the presented picture they are applied to.
class CPresentationOverlays {
public:
    // Registers the overlay; overlays of one layer apply in the order they were added.
    void Add(CPresentationOverlay& overlay, OverlayLayer layer);
    // Unregisters it; where it drew is shown anew at the next present.
    void Remove(CPresentationOverlay& overlay);
    // Its pixels changed (its extent may have changed too): where it drew and where it draws now
    // are shown anew at the next present. A change of extent alone is noticed without this.
    void Invalidate(CPresentationOverlay& overlay);

    // Brings the presented picture up to date with the screen's changed part and the overlays;
    // returns the part of the picture to show (empty: nothing to show).
    CRect Compose(const CSurface& screen, const CRect& changed);
    // What the window shows.
    const CSurface& Presented() const { return m_presented; }

private:
    struct Entry {
        CPresentationOverlay* overlay;
        OverlayLayer layer;
        CRect drawn;  // its extent at the last present
        bool dirty;
    };

    std::vector<Entry> m_entries;  // by layer, then as added
    CRect m_stale;                 // shown anew at the next present: where removed overlays drew
    CSurface m_presented;
};

// Helpers for overlays: a frame of the given thickness just inside the rectangle, and a filled
// rectangle, in one colour, changing only pixels inside the clip.
void FrameOnPicture(CSurface& picture, const CRect& rect, std::int32_t thickness,
                    ColourValue colour, const CRect& clip);
void FillOnPicture(CSurface& picture, const CRect& rect, ColourValue colour, const CRect& clip);
