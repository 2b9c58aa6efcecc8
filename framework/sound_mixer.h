// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer: the sample blocks of every sound buffer, their play state, and the sum that the
// output hears. A plain object with no threads and no locks; the sound device serialises it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// Contract. Samples are unsigned 8-bit mono, 128 being silence, at the device's one rate.
// - Each output sample is 128 plus the sum over every playing voice of (its sample - 128),
//   saturated to 0..255. With nothing playing the output is 128.
// - A voice played once (looping false) plays from its current position and stops after its
//   last byte; its position then stays at the end, so it is silent until it is moved back
//   (SetPosition(0) and Play replay it). Played once at its end, it stops at once.
// - A looping voice wraps to byte 0 with no gap, also within one Mix call, and a voice of one
//   byte loops that byte.
// - Play on a playing voice goes on from its current position (the one just set) and takes
//   the new looping flag. Stop silences the voice at once and keeps its position. Remove takes
//   the voice out at once: the next Mix does not read it.
// - SetPosition beyond the size clamps to the size.
// - The device hands the mixer blocks that it filled with 128, so a new buffer is silent until
//   written, and serves Lock(offset, bytes) from Samples(): the whole range from offset when
//   offset + bytes <= size, else a failure.
// - HeardPosition(voice, delay) is where the voice was delay output samples ago, by the count of
//   samples mixed so far: its position as SetPosition, Play from a stop or a change of its
//   looping flag left it, advanced by the samples mixed since (wrapped when it loops, held at
//   its end when not), and that position itself when fewer than delay samples were mixed since.
//   A voice that does not play is heard where it stopped.
// - At most MAX_VOICES voices exist at once: that bound keeps the 16-bit sums exact
//   (256 x -128 = -32768).
//
// Thread safety: not safe. Every function must be called under the device's lock, the audio
// thread's Mix included. Callback safety: Mix allocates nothing, takes no lock and never
// blocks; it is the only function the audio callback calls.
class CSoundMixer {
public:
    using VoiceId = std::uint32_t;
    static constexpr VoiceId NO_VOICE = 0xFFFFFFFF;
    static constexpr std::uint32_t MAX_VOICES = 256;

    // Takes the block of size bytes (size > 0) as a new voice, stopped at position 0. Returns
    // NO_VOICE, dropping the block, when the block is empty or MAX_VOICES voices exist.
    // Allocates nothing: the caller allocates and fills the block outside the lock.
    VoiceId Add(std::unique_ptr<std::uint8_t[]> samples, std::uint32_t size);
    // Takes the voice out and hands its block back, so that the caller frees it outside the
    // lock; null for an unknown voice.
    std::unique_ptr<std::uint8_t[]> Remove(VoiceId voice);

    // The voice's bytes, for the device's Lock; empty for an unknown voice.
    std::span<std::uint8_t> Samples(VoiceId voice) const;
    std::uint32_t Position(VoiceId voice) const;
    bool IsPlaying(VoiceId voice) const;
    bool IsLooping(VoiceId voice) const;
    std::uint32_t HeardPosition(VoiceId voice, std::uint32_t delay) const;

    void SetPosition(VoiceId voice, std::uint32_t position);
    void Play(VoiceId voice, bool looping);
    void Stop(VoiceId voice);

    // Writes the next out.size() output samples and advances every playing voice.
    void Mix(std::span<std::uint8_t> out);

private:
    struct CVoice {
        std::unique_ptr<std::uint8_t[]> samples;  // null: the slot is free
        std::uint32_t size = 0;
        std::uint32_t position = 0;
        bool playing = false;
        bool looping = false;
        // Where the clock last started from: the position, and the samples mixed until then.
        std::uint32_t anchorPosition = 0;
        std::uint64_t anchorMixed = 0;
    };

    CVoice* Find(VoiceId voice);
    const CVoice* Find(VoiceId voice) const;
    void Anchor(CVoice& voice) const;
    static void Accumulate(CVoice& voice, std::int16_t* sum, std::uint32_t count);

    std::array<CVoice, MAX_VOICES> m_voices;
    std::uint32_t m_used = 0;   // slots at and above this index are all free
    std::uint64_t m_mixed = 0;  // output samples mixed since the mixer was made
};
