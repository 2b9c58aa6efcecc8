// SPDX-License-Identifier: GPL-3.0-or-later
// Laying one slot's clip into a block of samples, as Listen and Record both need: the clip
// from the slot's start, repeated from its first byte to fill the slot's length.
#include <algorithm>

#include "app/score_dlg.h"
#include "audio/wave_clip.h"

CSoundingRange CScoreDlg::LoadSlotInto(const ScoreSlot& slot, std::uint32_t backgroundBytes,
                                       std::span<std::uint8_t> block, bool mix) {
    const double length = static_cast<double>(backgroundBytes);
    const auto start = static_cast<std::int64_t>(slot.dStartFraction * length);
    const WavFileName name(m_apszEffectFiles[slot.nEffect]);
    LoadClip(name.text);
    // No clip object at all lays nothing, as a clip that did not load.
    const std::uint8_t* clip = m_pCurrentClip ? m_pCurrentClip->GetData() : nullptr;
    const std::int64_t clipBytes = m_pCurrentClip ? m_pCurrentClip->GetLength() : 0;
    const auto count = static_cast<std::int64_t>(slot.dLengthFraction * length);
    // Only the part of the slot that lies inside the block is written; the clip position
    // there follows from how far the slot began before it.
    const std::int64_t first = std::max<std::int64_t>(start, 0);
    const std::int64_t last = std::min<std::int64_t>(start + std::max<std::int64_t>(count, 0),
                                                     static_cast<std::int64_t>(block.size()));
    CSoundingRange laid;
    if (clipBytes > 0 && first < last) {
        laid = {first, last};
        std::int64_t p = (first - start) % clipBytes;
        // One run per repeat of the clip, up to the clip's end or the slot's.
        for (std::int64_t at = first; at < last; p = 0) {
            const std::int64_t run = std::min(last - at, clipBytes - p);
            std::uint8_t* out = block.data() + at;
            const std::uint8_t* in = clip + p;
            if (mix)
                for (std::int64_t i = 0; i < run; ++i)
                    out[i] = MixSample(out[i], in[i], 1);
            else
                std::copy_n(in, run, out);
            at += run;
        }
    }
    m_pCurrentClip.reset();
    return laid;
}
