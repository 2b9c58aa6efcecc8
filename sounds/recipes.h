// SPDX-License-Identifier: GPL-3.0-or-later
// The recipes of the program's 30 sounds, one function each, and the table that names their files.
#pragma once

#include <span>

#include "sounds/font_player.h"
#include "sounds/toolkit.h"

namespace sounds {

// Each recipe returns its sound at the working rate. Effects are finished by FinishEffect; an
// ambience returns one whole loop, already seamless around its end.
using Recipe = Signal (*)(FontPlayer& fonts);

struct SoundEntry {
    const char* file;      // base name; the file is this plus ".WAV"
    const char* what;      // what it is, for the table in the documentation
    const char* material;  // where its sound comes from
    Recipe make;
    bool ambience;
};

std::span<const SoundEntry> SoundTable();

// Animals.
Signal BlackbirdSong(FontPlayer& fonts);
Signal DogBarking(FontPlayer& fonts);
Signal CatMeowing(FontPlayer& fonts);
Signal LionessRoaring(FontPlayer& fonts);
Signal OxLowing(FontPlayer& fonts);
Signal HorseNeighing(FontPlayer& fonts);
Signal ElephantTrumpeting(FontPlayer& fonts);
Signal DucklingQuacking(FontPlayer& fonts);

// Vehicles and machines.
Signal MotorcyclePassing(FontPlayer& fonts);
Signal CarBraking(FontPlayer& fonts);
Signal SteamTrainPuffing(FontPlayer& fonts);
Signal AeroplaneFlyingOver(FontPlayer& fonts);
Signal BulbHornHonking(FontPlayer& fonts);
Signal AmbulanceSiren(FontPlayer& fonts);
Signal MachineGunBurst(FontPlayer& fonts);

// Objects and tools.
Signal HammerBlows(FontPlayer& fonts);
Signal HandSawing(FontPlayer& fonts);
Signal RefereeWhistle(FontPlayer& fonts);
Signal AlarmClockRinging(FontPlayer& fonts);
Signal BellTolling(FontPlayer& fonts);
Signal GlassTippingAndBreaking(FontPlayer& fonts);

// People.
Signal Laughter(FontPlayer& fonts);
Signal WhistledTune(FontPlayer& fonts);

// Weather.
Signal Rain(FontPlayer& fonts);
Signal ThunderWithLightning(FontPlayer& fonts);

// Scene ambiences.
Signal SeasideAmbience(FontPlayer& fonts);
Signal AirportAmbience(FontPlayer& fonts);
Signal CityStreetAmbience(FontPlayer& fonts);
Signal CountrysideAmbience(FontPlayer& fonts);
Signal MarketAmbience(FontPlayer& fonts);

}  // namespace sounds
