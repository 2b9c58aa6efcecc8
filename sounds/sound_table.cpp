// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the 30 sounds: file names in the program's order, with their recipes.
#include <array>

#include "sounds/recipes.h"

namespace sounds {

namespace {

// Ties each file name to its recipe, its description and the kind of finishing it gets. The
// generator walks the rows in order, calls each row's function and uses the flag at the end to
// choose between the ambience and the effect finish. The strings below are only printed in the
// report, so changing one alters no audio.
constexpr const char* kFont = "FluidR3 font";
constexpr const char* kStk = "STK synthesis";
constexpr const char* kModal = "synthesis: tones, partials, noise, STK filters";
constexpr const char* kBoth = "FluidR3 font and STK synthesis";

// The size is fixed at 30: an extra row does not compile, while a missing one leaves a last entry
// with a null name and a null recipe, which the generator would call. A file name is also the
// --only key and the source of the dither seed, so renaming a sound changes its bytes too. Names
// must stay unique, or the later sound overwrites the earlier. The texts go into table cells,
// where a vertical bar would split the row.
const std::array<SoundEntry, 30> kSounds{{
    {"BLACKBRD", "a blackbird's fluting song", kModal, BlackbirdSong, false},
    {"CANE", "a dog barking", kBoth, DogBarking, false},
    {"CATCRY", "a cat meowing", kStk, CatMeowing, false},
    {"LION", "a lioness roaring", kStk, LionessRoaring, false},
    {"COW2", "an ox lowing", kStk, OxLowing, false},
    {"HORSE", "a horse neighing, then galloping off", kBoth, HorseNeighing, false},
    {"ELEPHNT1", "an elephant trumpeting", kStk, ElephantTrumpeting, false},
    {"PAPERO", "a duckling quacking", kStk, DucklingQuacking, false},
    {"MOTORCYC", "a motorcycle passing", kStk, MotorcyclePassing, false},
    {"CARSKIDS", "a car braking to a stop", kBoth, CarBraking, false},
    {"STEAM5", "a steam train puffing, with its whistle", kBoth, SteamTrainPuffing, false},
    {"AEREO", "an aeroplane flying over", kBoth, AeroplaneFlyingOver, false},
    {"BIKEHORN", "a bulb horn honking", kStk, BulbHornHonking, false},
    {"POLICE", "an ambulance's two-tone siren", kStk, AmbulanceSiren, false},
    {"MARTELLO", "hammer blows on a nail", kModal, HammerBlows, false},
    {"HANDSAW", "a hand saw cutting wood", kModal, HandSawing, false},
    {"WHISTLE2", "a referee's whistle", kModal, RefereeWhistle, false},
    {"RISATA", "laughter", kFont, Laughter, false},
    {"PIOGGIA", "rain", kBoth, Rain, false},
    {"STORM", "lightning's crack and thunder", kBoth, ThunderWithLightning, false},
    {"WHISTLE", "a person whistling a short tune", kModal, WhistledTune, false},
    {"SVEGLIA1", "an alarm clock ringing", kModal, AlarmClockRinging, false},
    {"CAMPANE", "a bell tolling", kFont, BellTolling, false},
    {"GUNFIRE2", "a machine gun burst", kModal, MachineGunBurst, false},
    {"GLASBK", "a glass tipping over and breaking", kModal, GlassTippingAndBreaking, false},
    {"MARE", "the seaside: waves and gulls", kBoth, SeasideAmbience, true},
    {"AIRPORT", "an airport: jet engines, a chime, a murmur", kBoth, AirportAmbience, true},
    {"CITTA", "a city street: traffic, far horns, footsteps", kBoth, CityStreetAmbience, true},
    {"CAMPAGNA", "the countryside: wind, birds, insects, a far cow", kBoth, CountrysideAmbience,
     true},
    {"MERCATO", "a market: murmur, vendors' calls, scales", kBoth, MarketAmbience, true},
}};

}  // namespace

// The span points straight at the constant array, which lives for the whole run, so callers may
// keep it.
std::span<const SoundEntry> SoundTable() {
    return kSounds;
}

}  // namespace sounds
