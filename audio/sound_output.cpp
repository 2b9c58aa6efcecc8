// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's sound side: the device, the six buffers, the ambience that loops for the whole
// run and the preview of the effect last clicked.
#include <algorithm>

#include "app/score_app.h"
#include "app/score_dlg.h"
#include "audio/wave_clip.h"

// Opens the sound device, loops the scene's ambience and plays short previews. StartSound clears
// the state, makes the preview buffer and reads the ambience, whose length then sizes the track
// buffers and recordings. Clips pass through m_pCurrentClip, one at a time: loaded, copied into a
// locked buffer, then dropped. A buffer that could not be made is a null entry in m_pSoundBuffers,
// and the methods here test for that before using it.
void CScoreDlg::StartSound() {
    for (CSoundBuffer*& buffer : m_pSoundBuffers)
        buffer = nullptr;
    m_pCurrentClip.reset();
    m_bPreviewReady = 0;
    // Refills cover the whole preview buffer, so nothing of a longer earlier sound stays behind a
    // shorter one.
    m_dwPreviewFillBytes = m_dwPreviewBytes;
    m_pDirectSound = nullptr;
    m_dwBackgroundBytes = 0;
    const bool sound = InitSound() == 1;
    if (sound)
        CreateBuffers(BUF_PREVIEW, BUF_PREVIEW + 1, m_dwPreviewBytes);
    else
        m_pDirectSound = nullptr;  // a device that refused its level makes no buffers later
    // Read with or without a device: its length is that of the score and of every recording.
    const WavFileName name(m_apszSceneFiles[m_nScene]);
    LoadClip(name.text);
    // At 11025 one-byte samples a second, 110250 bytes make a loop of 10 seconds. Without a clip
    // object this is 0, and CreateBuffers then makes no ambience or track buffers.
    m_dwBackgroundBytes = m_pCurrentClip ? m_pCurrentClip->GetLength() : 0;
    if (sound)
        StartBackground();
    // Dropped only now, because StartBackground copies from it.
    m_pCurrentClip.reset();
}

std::int32_t CScoreDlg::InitSound() {
    if (!DirectSoundCreate(&m_pDirectSound))
        return 0;
    return m_pDirectSound->SetCooperativeLevel(this, DSSCL_NORMAL) ? 1 : 0;
}

// Makes the buffers from first up to but not including last: BUF_TRACK0 to BUF_TRACK3 + 1 gives
// four. Entries are overwritten without a release, so a buffer already held there must be released
// first, as PlayScore does through StopScore.
void CScoreDlg::CreateBuffers(std::uint16_t first, std::uint16_t last, std::uint32_t size) {
    if (!m_pDirectSound || size == 0)
        return;
    WaveFormat format;
    format.formatTag = WAVE_FORMAT_PCM;
    format.channels = 1;
    format.samplesPerSecond = static_cast<std::uint32_t>(m_nSampleRate);
    // Rate times blockAlign, which is 1 for 8-bit mono, so it equals the sample rate.
    format.averageBytesPerSecond = static_cast<std::uint32_t>(m_nSampleRate);
    format.blockAlign = 1;
    format.bitsPerSample = 8;
    format.extraSize = 0;
    SoundBufferDesc desc;
    desc.recordSize = 20;
    desc.flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.bufferBytes = size;
    desc.reserved = 0;
    desc.format = &format;
    for (std::uint16_t i = first; i < last; ++i) {
        if (!m_pDirectSound->CreateSoundBuffer(desc, &m_pSoundBuffers[i]))
            m_pSoundBuffers[i] = nullptr;
    }
}

// Loops the ambience that StartSound has read, and keeps its clip to be heard again after a
// silence.
void CScoreDlg::StartBackground() {
    CreateBuffers(BUF_BACKGROUND, BUF_BACKGROUND + 1, m_dwBackgroundBytes);
    CSoundBuffer* background = m_pSoundBuffers[BUF_BACKGROUND];
    if (!background || !m_pCurrentClip)
        return;
    m_pAmbienceClip = std::move(m_pCurrentClip);
    if (!FillBackground())
        return;
    background->SetCurrentPosition(0);
    background->Play(0, 0, DSBPLAY_LOOPING);
}

bool CScoreDlg::FillBackground() {
    CSoundBuffer* background = m_pSoundBuffers[BUF_BACKGROUND];
    std::uint8_t *region1 = nullptr, *region2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    if (!background ||
        !background->Lock(0, m_dwBackgroundBytes, &region1, &size1, &region2, &size2, 0))
        return false;
    if (m_bAmbienceHeard && m_pAmbienceClip)
        std::copy_n(m_pAmbienceClip->GetData(), m_dwBackgroundBytes, region1);
    else
        std::fill_n(region1, m_dwBackgroundBytes, std::uint8_t{128});
    background->Unlock(region1, size1, region2, size2);
    return true;
}

// The buffer goes on looping, silent, so that the ambience comes back from where its loop
// stands, in the same step with the tracks as before.
void CScoreDlg::OnAmbience() {
    m_bAmbienceHeard = !m_bAmbienceHeard;
    FillBackground();
    theApp.Host().KeepSessionSetting(AMBIENCE_SWITCH, m_bAmbienceHeard ? "1" : "0");
    Announce(AmbienceName());
}

// Fills the buffer but does not play it; PlayPreview does that. The result is 1 once the buffer
// has been refilled, even if the clip gave no samples and it holds only silence. The effect must
// be a valid table index, as it is not checked.
std::int32_t CScoreDlg::LoadPreview(std::int32_t effect, std::uint16_t buffer) {
    CSoundBuffer* preview = m_pSoundBuffers[buffer];
    std::int32_t result = 0;
    if (preview) {
        const WavFileName name(m_apszEffectFiles[effect]);
        LoadClip(name.text);
        std::uint8_t *region1 = nullptr, *region2 = nullptr;
        std::uint32_t size1 = 0, size2 = 0;
        if (preview->Lock(0, m_dwPreviewFillBytes, &region1, &size1, &region2, &size2, 0)) {
            // 128 is the silent level of unsigned 8-bit samples. A clip of 20000 bytes in the
            // 65798-byte buffer leaves 45798 bytes of silence after it.
            std::fill_n(region1, m_dwPreviewFillBytes, std::uint8_t{128});
            // A clip longer than the buffer is cut to it.
            const std::uint32_t length =
                m_pCurrentClip ? std::min(m_pCurrentClip->GetLength(), m_dwPreviewFillBytes) : 0;
            if (length > 0)
                std::copy_n(m_pCurrentClip->GetData(), length, region1);
            preview->Unlock(region1, size1, region2, size2);
            result = 1;
        }
        m_pCurrentClip.reset();
    }
    // Stored on failure too, so an earlier success does not linger.
    m_bPreviewReady = result;
    return result;
}

void CScoreDlg::PreviewSamples(std::span<const std::uint8_t> samples) {
    CSoundBuffer* preview = m_pSoundBuffers[BUF_PREVIEW];
    std::uint8_t *region1 = nullptr, *region2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    if (!preview || !preview->Lock(0, m_dwPreviewFillBytes, &region1, &size1, &region2, &size2, 0))
        return;
    std::fill_n(region1, m_dwPreviewFillBytes, std::uint8_t{128});
    std::copy_n(samples.begin(), std::min<std::size_t>(samples.size(), m_dwPreviewFillBytes),
                region1);
    preview->Unlock(region1, size1, region2, size2);
    PlayPreview(BUF_PREVIEW);
}

// Going back to the start first makes a second click restart a sound still playing. Without the
// looping flag it plays once.
void CScoreDlg::PlayPreview(std::uint16_t buffer) {
    CSoundBuffer* preview = m_pSoundBuffers[buffer];
    if (!preview)
        return;
    preview->SetCurrentPosition(0);
    preview->Play(0, 0, 0);
}

void CScoreDlg::ShutdownAudio() {
    auto stop = [this](std::uint16_t i) {
        if (m_pSoundBuffers[i])
            m_pSoundBuffers[i]->Stop();
    };
    auto release = [this](std::uint16_t i) {
        if (m_pSoundBuffers[i])
            m_pSoundBuffers[i]->Release();
        m_pSoundBuffers[i] = nullptr;
    };
    stop(BUF_BACKGROUND);
    stop(BUF_PREVIEW);
    release(BUF_PREVIEW);
    release(BUF_BACKGROUND);
    StopTracks();
}
