// SPDX-License-Identifier: GPL-3.0-or-later
// FluidSynth behind a small offline player. Every take is played on a synthesiser of its own and
// all events fall on FluidSynth's 64-frame block boundaries, so a take never depends on another.
#include "sounds/font_player.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sounds {

namespace {

constexpr int kBlock = 64;  // FluidSynth's internal block; events land on its edges

long ToBlocks(double seconds) {
    return static_cast<long>(std::lround(seconds * kWorkRate / kBlock));
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

}  // namespace

struct FontPlayer::Handles {
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
    // The synthesiser that loaded the fonts and owns them; takes are played on fresh ones.
    std::unique_ptr<fluid_synth_t, SynthDeleter> owner;
    fluid_sfont_t* gm = nullptr;
    fluid_sfont_t* gs = nullptr;
};

namespace {

// A synthesiser made for one take, lending the owner's fonts and giving them back at its end.
// A fresh one per take matters: FluidSynth's voices keep filter and level state from their
// last note, so a reused synthesiser would make a take depend on the takes before it.
class TakeSynth {
public:
    TakeSynth(fluid_settings_t* settings, fluid_sfont_t* font) : font_(font) {
        synth_.reset(new_fluid_synth(settings));
        if (synth_)
            id_ = fluid_synth_add_sfont(synth_.get(), font_);
    }
    ~TakeSynth() {
        if (synth_ && id_ != FLUID_FAILED)
            fluid_synth_remove_sfont(synth_.get(), font_);
    }
    TakeSynth(const TakeSynth&) = delete;
    TakeSynth& operator=(const TakeSynth&) = delete;
    fluid_synth_t* get() const { return id_ == FLUID_FAILED ? nullptr : synth_.get(); }
    int id() const { return id_; }

private:
    fluid_sfont_t* font_;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
    int id_ = FLUID_FAILED;
};

}  // namespace

FontPlayer::FontPlayer(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

FontPlayer::~FontPlayer() = default;

std::unique_ptr<FontPlayer> FontPlayer::Open(const std::string& folder, std::string& error) {
    // FluidSynth's own messages would only repeat what the result says.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    auto handles = std::make_unique<Handles>();
    handles->settings.reset(new_fluid_settings());
    if (!handles->settings) {
        error = "cannot create the synthesiser's settings";
        return nullptr;
    }
    fluid_settings_t* s = handles->settings.get();
    fluid_settings_setnum(s, "synth.sample-rate", kWorkRate);
    fluid_settings_setint(s, "synth.reverb.active", 0);
    fluid_settings_setint(s, "synth.chorus.active", 0);
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setint(s, "synth.polyphony", 256);
    fluid_settings_setnum(s, "synth.gain", 0.5);
    // Only the samples of the presets used are read from the large font.
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);
    handles->owner.reset(new_fluid_synth(s));
    if (!handles->owner) {
        error = "cannot create the synthesiser";
        return nullptr;
    }
    const std::string gm = folder + "/FluidR3_GM.sf2";
    const std::string gs = folder + "/FluidR3_GS.sf2";
    const int gmId = fluid_synth_sfload(handles->owner.get(), gm.c_str(), 0);
    const int gsId = fluid_synth_sfload(handles->owner.get(), gs.c_str(), 0);
    if (gmId == FLUID_FAILED || gsId == FLUID_FAILED) {
        error = "cannot load the sound fonts " + gm + " and " + gs;
        return nullptr;
    }
    handles->gm = fluid_synth_get_sfont_by_id(handles->owner.get(), gmId);
    handles->gs = fluid_synth_get_sfont_by_id(handles->owner.get(), gsId);
    return std::unique_ptr<FontPlayer>(new FontPlayer(std::move(handles)));
}

Signal FontPlayer::Play(const Preset& preset, std::span<const NoteEvent> notes, double tail) {
    TakeSynth take(handles_->settings.get(), preset.font == Font::Gm ? handles_->gm : handles_->gs);
    fluid_synth_t* synth = take.get();
    if (!synth ||
        fluid_synth_program_select(synth, 0, take.id(), preset.bank, preset.program) != FLUID_OK)
        return {};
    fluid_synth_pitch_wheel_sens(synth, 0, 2);

    struct Event {
        long block;
        bool on;
        const NoteEvent* note;
    };
    std::vector<Event> events;
    long lastOff = 0;
    for (const NoteEvent& n : notes) {
        const long on = ToBlocks(n.start);
        const long off = std::max(on + 1, ToBlocks(n.start + n.hold));
        events.push_back({on, true, &n});
        events.push_back({off, false, &n});
        lastOff = std::max(lastOff, off);
    }
    // Stable: at the same block, earlier notes first and releases before new presses.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.block != b.block ? a.block < b.block : (!a.on && b.on);
    });

    const long endBlock = lastOff + ToBlocks(tail);
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    Signal out;
    std::size_t next = 0;
    for (long block = 0; block < endBlock; ++block) {
        for (; next < events.size() && events[next].block == block; ++next) {
            const NoteEvent& n = *events[next].note;
            if (events[next].on) {
                const double bend = std::clamp(8192.0 + n.bendCents / 200.0 * 8192.0, 0.0, 16383.0);
                fluid_synth_pitch_bend(synth, 0, static_cast<int>(std::lround(bend)));
                fluid_synth_noteon(synth, 0, n.key, std::clamp(n.velocity, 1, 127));
            } else {
                fluid_synth_noteoff(synth, 0, n.key);
            }
        }
        fluid_synth_write_float(synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
        for (int i = 0; i < kBlock; ++i)
            out.push_back(0.5f * (left[i] + right[i]));
        if (block > lastOff && fluid_synth_get_active_voice_count(synth) == 0)
            break;
    }
    return out;
}

Signal FontPlayer::Note(const Preset& preset, int key, int velocity, double hold, double tail,
                        double bendCents) {
    const NoteEvent note{0.0, hold, key, velocity, bendCents};
    return Play(preset, std::span<const NoteEvent>(&note, 1), tail);
}

}  // namespace sounds
