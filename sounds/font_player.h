// SPDX-License-Identifier: GPL-3.0-or-later
// Plays notes of the FluidR3 sound fonts through FluidSynth, offline into signals at the working
// rate, with reverb and chorus off and every take played on a fresh synthesiser.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "sounds/toolkit.h"

namespace sounds {

enum class Font { Gm, Gs };

// One note of a take: when it starts and how long its key is held (seconds from the take's
// start), which key, how hard, and a bend in cents (the wheel's range is two semitones).
struct NoteEvent {
    double start;
    double hold;
    int key;
    int velocity;
    double bendCents = 0.0;
};

// An instrument of one of the fonts; a take of it mixes the synthesiser's two outputs.
struct Preset {
    Font font;
    int bank;
    int program;
};

// The instruments and effect variations of the fonts that the recipes play, each named once.
inline constexpr Preset kBirdTweet{Font::Gm, 0, 123};
inline constexpr Preset kChurchBell{Font::Gm, 8, 14};
inline constexpr Preset kSeaShore{Font::Gm, 0, 122};
inline constexpr Preset kVibraphone{Font::Gm, 0, 11};
inline constexpr Preset kCarEngine{Font::Gs, 1, 125};
inline constexpr Preset kCarPass{Font::Gs, 3, 125};
inline constexpr Preset kCarStop{Font::Gs, 2, 125};
inline constexpr Preset kDog{Font::Gs, 1, 123};
inline constexpr Preset kFootsteps{Font::Gs, 5, 126};
inline constexpr Preset kGallop{Font::Gs, 2, 123};
inline constexpr Preset kJetPlane{Font::Gs, 7, 125};
inline constexpr Preset kLaughs{Font::Gs, 1, 126};
inline constexpr Preset kRain{Font::Gs, 1, 122};
inline constexpr Preset kThunder{Font::Gs, 2, 122};
inline constexpr Preset kTrain{Font::Gs, 6, 125};
inline constexpr Preset kWind{Font::Gs, 3, 122};

class FontPlayer {
public:
    // Loads both fonts from the given folder; null with a message when that fails.
    static std::unique_ptr<FontPlayer> Open(const std::string& folder, std::string& error);
    ~FontPlayer();
    FontPlayer(const FontPlayer&) = delete;
    FontPlayer& operator=(const FontPlayer&) = delete;

    // Renders the notes on one channel; the take lasts until the last release has died away or
    // `tail` seconds after the last key is lifted, whichever comes first.
    Signal Play(const Preset& preset, std::span<const NoteEvent> notes, double tail = 3.0);
    Signal Note(const Preset& preset, int key, int velocity, double hold, double tail = 3.0,
                double bendCents = 0.0);

private:
    struct Handles;
    explicit FontPlayer(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

}  // namespace sounds
