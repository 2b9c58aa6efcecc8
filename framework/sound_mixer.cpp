// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer: sums the playing voices block by block into 16-bit accumulators.
#include "framework/sound_mixer.h"

#include <algorithm>

namespace {

// Samples summed per pass: small enough for the stack and the first-level cache, large enough
// that the per-voice loops run long.
constexpr std::uint32_t BLOCK = 512;

}  // namespace

// Takes the lowest free slot, whose index is the id. A removed voice's id can therefore be given
// out again, and an old copy of it would then name the new voice.
CSoundMixer::VoiceId CSoundMixer::Add(std::unique_ptr<std::uint8_t[]> samples, std::uint32_t size) {
    if (!samples || size == 0)
        return NO_VOICE;
    for (VoiceId id = 0; id < MAX_VOICES; ++id) {
        CVoice& voice = m_voices[id];
        if (voice.samples)
            continue;
        // Anchored at the present count, so samples mixed before the voice existed do not count
        // towards its heard position.
        voice = CVoice{std::move(samples), size, 0, false, false, 0, m_mixed};
        m_used = std::max(m_used, id + 1);
        return id;
    }
    return NO_VOICE;
}

std::unique_ptr<std::uint8_t[]> CSoundMixer::Remove(VoiceId id) {
    CVoice* voice = Find(id);
    if (!voice)
        return nullptr;
    std::unique_ptr<std::uint8_t[]> samples = std::move(voice->samples);
    *voice = CVoice{};
    // Passes over every free slot at the top, not just this one: with voices 0, 1 and 2, removing
    // 1 leaves m_used at 3, and removing 2 then brings it to 1.
    while (m_used > 0 && !m_voices[m_used - 1].samples)
        --m_used;
    return samples;
}

// NO_VOICE fails the range test, so callers may pass it like any unknown id.
CSoundMixer::CVoice* CSoundMixer::Find(VoiceId id) {
    return id < m_used && m_voices[id].samples ? &m_voices[id] : nullptr;
}

const CSoundMixer::CVoice* CSoundMixer::Find(VoiceId id) const {
    return id < m_used && m_voices[id].samples ? &m_voices[id] : nullptr;
}

// The span is the very memory that Mix reads, writable though the function is const, and is good
// only until the block from Remove is freed.
std::span<std::uint8_t> CSoundMixer::Samples(VoiceId id) const {
    const CVoice* voice = Find(id);
    return voice ? std::span<std::uint8_t>(voice->samples.get(), voice->size)
                 : std::span<std::uint8_t>();
}

std::uint32_t CSoundMixer::Position(VoiceId id) const {
    const CVoice* voice = Find(id);
    return voice ? voice->position : 0;
}

bool CSoundMixer::IsPlaying(VoiceId id) const {
    const CVoice* voice = Find(id);
    return voice && voice->playing;
}

bool CSoundMixer::IsLooping(VoiceId id) const {
    const CVoice* voice = Find(id);
    return voice && voice->looping;
}

std::uint32_t CSoundMixer::HeardPosition(VoiceId id, std::uint32_t delay) const {
    const CVoice* voice = Find(id);
    if (!voice)
        return 0;
    if (!voice->playing)
        return voice->position;
    // Held at 0 while less than the delay has been mixed, since the unsigned subtraction would
    // wrap.
    const std::uint64_t heardAt = m_mixed > delay ? m_mixed - delay : 0;
    if (heardAt <= voice->anchorMixed)
        return voice->anchorPosition;
    // Anchored at position 900 when 5000 samples were mixed, with 5300 mixed now and a delay of
    // 100, the voice has reached 1100: of 1000 bytes, a looping voice is heard at 100, another at
    // its end, 1000.
    const std::uint64_t reached = voice->anchorPosition + (heardAt - voice->anchorMixed);
    return static_cast<std::uint32_t>(
        voice->looping ? reached % voice->size : std::min<std::uint64_t>(reached, voice->size));
}

void CSoundMixer::SetPosition(VoiceId id, std::uint32_t position) {
    CVoice* voice = Find(id);
    if (!voice)
        return;
    // The size itself is allowed and means the end: a voice played once has nothing left there, a
    // looping one wraps to 0.
    voice->position = std::min(position, voice->size);
    Anchor(*voice);
}

void CSoundMixer::Play(VoiceId id, bool looping) {
    CVoice* voice = Find(id);
    if (!voice)
        return;
    // Worked out before the flags are overwritten. Playing on with the same flag keeps the anchor,
    // so the heard position does not jump ahead by the delay; a changed flag needs a new one, as
    // wraps already made would be misread under the other rule.
    const bool restarts = !voice->playing || voice->looping != looping;
    voice->looping = looping;
    // Played once from its end there is nothing left to hear.
    voice->playing = looping || voice->position < voice->size;
    if (restarts)
        Anchor(*voice);
}

// Must follow a change of position, since HeardPosition counts on from this pair and not from the
// position Mix has reached.
void CSoundMixer::Anchor(CVoice& voice) const {
    voice.anchorPosition = voice.position;
    voice.anchorMixed = m_mixed;
}

// Needs no new anchor: HeardPosition gives a stopped voice's plain position, and the next Play
// sets one.
void CSoundMixer::Stop(VoiceId id) {
    if (CVoice* voice = Find(id))
        voice->playing = false;
}

// Adds count samples of the voice to sum, wrapping or stopping at its end.
void CSoundMixer::Accumulate(CVoice& voice, std::int16_t* __restrict sum, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count) {
        // A looping voice may be left at its end by the last call or by SetPosition, and wraps
        // here before anything is read.
        if (voice.position == voice.size) {
            if (!voice.looping) {
                voice.playing = false;
                return;
            }
            voice.position = 0;
        }
        // Goes up to the block's end or the voice's, whichever is nearer: a looping voice of 300
        // bytes at 200 fills 512 samples in runs of 100, 300 and 112. Add refuses size 0, so a run
        // is never empty and the loop ends.
        const std::uint32_t run = std::min(count - done, voice.size - voice.position);
        const std::uint8_t* __restrict source = voice.samples.get() + voice.position;
        std::int16_t* __restrict target = sum + done;
        for (std::uint32_t i = 0; i < run; ++i)
            target[i] = static_cast<std::int16_t>(target[i] + source[i] - 128);
        done += run;
        voice.position += run;
    }
    // A voice played once stops with its last byte, not one call later.
    if (voice.position == voice.size && !voice.looping)
        voice.playing = false;
}

void CSoundMixer::Mix(std::span<std::uint8_t> out) {
    std::int16_t sum[BLOCK];
    // Works in blocks of 512, the last one shorter: 1200 samples make 512, 512 and 176.
    for (std::size_t start = 0; start < out.size(); start += BLOCK) {
        const auto count =
            static_cast<std::uint32_t>(std::min<std::size_t>(BLOCK, out.size() - start));
        std::fill_n(sum, count, std::int16_t{0});
        // Free slots below m_used are passed over too, because Remove resets the voice and with it
        // the playing flag.
        for (std::uint32_t id = 0; id < m_used; ++id) {
            CVoice& voice = m_voices[id];
            if (voice.playing)
                Accumulate(voice, sum, count);
        }
        std::uint8_t* __restrict target = out.data() + start;
        // Saturates only after all voices are summed, so loud voices of opposite sign still
        // cancel. A sum of 200 gives 328, held to 255.
        for (std::uint32_t i = 0; i < count; ++i)
            target[i] = static_cast<std::uint8_t>(std::clamp(sum[i] + 128, 0, 255));
    }
    // Counts silent output too, as the anchors measure time by it. It moves once, after the last
    // block, so it does not change while voices are being summed.
    m_mixed += out.size();
}
