// SPDX-License-Identifier: GPL-3.0-or-later
// The effect and scene tables and the command-line scene rule.
#include "catalogue/catalogue.h"

#include <cstdio>
#include <cstring>

// Holds parallel tables joined only by position, turns a command line into a scene index that is
// valid in each scene table, and builds the WAV name from a table's base name.
const std::array<const char*, EFFECT_COUNT> EffectTable::displayNames = {
    "Uccellino", "Cane",         "Gatto",          "Leonessa",  "Bove",    "Cavallo", "Elefante",
    "Papero",    "Motocicletta", "Automobile",     "Treno",     "Aereo",   "Clacson", "Ambulanza",
    "Martello",  "Sega",         "Fischietto",     "Risata",    "Pioggia", "Fulmine", "Fischio",
    "Sveglia",   "Campana",      "Mitragliatrice", "Bicchiere",
};

// Must keep the order of displayNames: index 5 is "Cavallo" there and "HORSE" here. A missing
// entry would still compile, leaving a null pointer at the end.
const std::array<const char*, EFFECT_COUNT> EffectTable::fileNames = {
    "BLACKBRD", "CANE",     "CATCRY",   "LION",   "COW2",    "HORSE",    "ELEPHNT1",
    "PAPERO",   "MOTORCYC", "CARSKIDS", "STEAM5", "AEREO",   "BIKEHORN", "POLICE",
    "MARTELLO", "HANDSAW",  "WHISTLE2", "RISATA", "PIOGGIA", "STORM",    "WHISTLE",
    "SVEGLIA1", "CAMPANE",  "GUNFIRE2", "GLASBK",
};

const std::array<const char*, SCENE_COUNT> SceneTable::fileNames = {"MARE", "AIRPORT", "CITTA",
                                                                    "CAMPAGNA", "MERCATO"};
// A hex escape takes in every hex digit after it, so the space after \x96 is needed to end it.
const std::array<const char*, SCENE_COUNT> SceneTable::titles = {
    "Quorvel \x96 Al mare", "Quorvel \x96 All'aeroporto", "Quorvel \x96 In citt\xe0",
    "Quorvel \x96 In campagna", "Quorvel \x96 Al Mercato"};
// The ids do not follow scene order (137, 134, 135, 136, 133), so they are listed, not computed
// from the index.
const std::array<std::uint16_t, SCENE_COUNT> SceneTable::pictures = {
    IDB_PICTURE_SEA, IDB_PICTURE_AIRPORT, IDB_PICTURE_CITY, IDB_PICTURE_COUNTRYSIDE,
    IDB_PICTURE_MARKET};
const std::array<std::uint16_t, SCENE_COUNT> SceneTable::labels = {
    IDB_LABEL_SEA, IDB_LABEL_AIRPORT, IDB_LABEL_CITY, IDB_LABEL_COUNTRYSIDE, IDB_LABEL_MARKET};

std::int32_t SceneFromCommandLine(const char* commandLine) {
    const std::size_t length = std::strlen(commandLine);
    // Without this return, length - 1 would wrap round and index far outside the string.
    if (length == 0)
        return 0;
    // Signed, so that a byte of 128 or more selects no scene.
    const std::int32_t d =
        static_cast<std::int32_t>(static_cast<signed char>(commandLine[length - 1])) - 48;
    // "12" ends in '2' (50), so d is 2 and the scene is 1; '0', '6' or a trailing space gives 0.
    return d > 0 && d < 6 ? d - 1 : 0;
}

WavFileName::WavFileName(const char* baseName) {
    // Base names of up to 11 characters fit with ".WAV" and the terminator; snprintf cuts longer
    // ones short.
    std::snprintf(text, sizeof text, "%s.WAV", baseName);
}
