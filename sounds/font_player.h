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

struct Preset {
    Font font;
    int bank;
    int program;
};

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
