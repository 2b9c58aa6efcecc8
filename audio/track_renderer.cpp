// SPDX-License-Identifier: GPL-3.0-or-later
// Listen and Stop: each track rendered into a buffer as long as the ambience and looped over it.
#include <algorithm>

#include "app/score_dlg.h"
#include "audio/sample_block.h"

void CScoreDlg::PlayScore() {
    if (m_bPlaying == 1)
        StopTracks();
    CreateBuffers(BUF_TRACK0, BUF_TRACK3 + 1, m_dwBackgroundBytes);
    m_sounding = {};
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
        RenderTrack(t);
        if (CSoundBuffer* track = m_pSoundBuffers[BUF_TRACK0 + t])
            track->SetCurrentPosition(0);
    }
    m_bPlaying = 1;
    // Started one right after the other, after all are rendered, so that they run in step.
    bool started = false;
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
        if (CSoundBuffer* track = m_pSoundBuffers[BUF_TRACK0 + t]) {
            track->Play(0, 0, DSBPLAY_LOOPING);
            started = true;
        }
    }
    if (started)
        StartPlaybackView(m_sounding);
    Announce("Ascolto");
}

std::int32_t CScoreDlg::RenderTrack(std::int32_t t) {
    CSoundBuffer* track = m_pSoundBuffers[BUF_TRACK0 + t];
    if (!track)
        return 0;
    const std::uint32_t length = m_dwBackgroundBytes;
    // The slack behind the loop takes the end of a slot that reaches past it; it is never heard.
    const std::uint64_t renderBytes = std::uint64_t{length} + RENDER_SLACK_BYTES;
    SampleBlock render = AllocateSampleBlock(renderBytes, MAX_SOUND_BYTES + RENDER_SLACK_BYTES);
    if (!render)
        return 0;
    std::fill_n(render.get(), renderBytes, std::uint8_t{128});
    const std::span<std::uint8_t> block(render.get(), renderBytes);
    // Column 1 after column 0: where the two overlap, its samples replace the other's.
    SoundingRanges laid{};
    for (std::int32_t s = 2 * t; s <= 2 * t + 1; ++s) {
        if (m_slots[s].nEffect >= 0) {
            laid[s] = LoadSlotInto(m_slots[s], length, block, false);
            laid[s].last = std::min<std::int64_t>(laid[s].last, length);  // the slack is not heard
            m_nPlayingEffects[s] = m_slots[s].nEffect;
        }
    }
    std::uint8_t *region1 = nullptr, *region2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    if (!track->Lock(0, length, &region1, &size1, &region2, &size2, 0))
        return 0;
    m_sounding[2 * t] = laid[2 * t];
    m_sounding[2 * t + 1] = laid[2 * t + 1];
    std::copy_n(render.get(), length, region1);
    track->Unlock(region1, size1, region2, size2);
    return 1;
}

void CScoreDlg::StopScore() {
    StopTracks();
    Announce("Fermo");
}

void CScoreDlg::StopTracks() {
    if (m_bPlaying == 0)
        return;
    for (std::int32_t t = 0; t < TRACK_COUNT; ++t) {
        CSoundBuffer*& track = m_pSoundBuffers[BUF_TRACK0 + t];
        if (!track)
            continue;
        track->Stop();
        track->Release();
        track = nullptr;
    }
    StopPlaybackView();
    m_bPlaying = 0;
}
