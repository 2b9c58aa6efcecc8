// Laying one slot's clip into a block of samples, as Listen and Record both need: the clip
// from the slot's start, repeated from its first byte to fill the slot's length.
#include <cstdio>

#include "app/score_dlg.h"
#include "audio/wave_clip.h"

void CScoreDlg::LoadSlotInto(const ScoreSlot& slot, std::uint32_t backgroundBytes,
                             std::span<std::uint8_t> block, bool mix) {
    const double length = static_cast<double>(backgroundBytes);
    const auto start = static_cast<std::int64_t>(slot.dStartFraction * length);
    char name[16];
    std::snprintf(name, sizeof name, "%s.WAV", m_apszEffectFiles[slot.nEffect]);
    LoadClip(name);
    const std::uint8_t* clip = m_pCurrentClip->GetData();
    const std::uint32_t clipBytes = m_pCurrentClip->GetLength();
    const auto count = static_cast<std::int64_t>(slot.dLengthFraction * length);
    if (count > 0 && clipBytes > 0) {
        const auto end = static_cast<std::int64_t>(block.size());
        std::uint32_t p = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t at = start + i;
            if (at >= end)
                break;  // the rest of the slot lies past the block
            if (at >= 0) {
                std::uint8_t& sample = block[static_cast<std::size_t>(at)];
                sample = mix ? MixSample(sample, clip[p], 1) : clip[p];
            }
            if (++p == clipBytes)
                p = 0;
        }
    }
    m_pCurrentClip.reset();
}
