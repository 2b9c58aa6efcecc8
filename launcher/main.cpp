// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program's launcher, bin/quorvel: it chooses the folder the program runs in
// (Quorvel in the user's music folder unless told otherwise), links the installed sounds into
// it, brings in a class's own sounds, and then starts the program there, so that the program
// reads its sounds from that folder and writes its recordings into it.
//
//   quorvel [SETTINGS] [SCENE]
//   quorvel [SETTINGS] --resume [SCENE] | --open CODE-or-link
//   quorvel [--folder DIR] --import FILE NAME | --restore NAME | --list
//   quorvel --help | --version
//
// The settings come in layers (settings/settings.h) and reach the program as its own flags
// before the scene. A run's failures are shown in the program's box when started from the menu.
//
// Everything lies relative to the launcher's own path, so an installed tree works wherever it
// is put. The program is started by exec with plain arguments: no shell ever sees them.
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "class_folder/sound_folder.h"
#include "class_folder/sound_names.h"
#include "framework/program_text.h"
#include "launcher/failure_box.h"
#include "launcher/kept_work.h"
#include "launcher/music_folder.h"
#include "program/program_options.h"
#include "settings/settings.h"
#include "sound_import/sound_decoding.h"

namespace fs = std::filesystem;
using namespace launcher;
using namespace soundimport;

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
constexpr int kNoProgramStatus = 127;

struct Command {
    enum Kind { Run, Import, Restore, List, Help, Version } kind = Run;
    std::optional<std::string> scene;
    std::string file;  // --import
    std::string name;  // --import, --restore
    // The settings given on the command line, by their names in the files, in order.
    std::vector<std::pair<std::string, std::string>> settings;
    KeptWork kept;  // --resume, --open
};

void Say(const std::string& line) {
    std::fprintf(stderr, "quorvel: %s\n", line.c_str());
}

// A flag that sets one of the settings: --folder DIR, --scale N, the choices as --contrasto alto
// (or --NAME=VALUE), and the switches with their opposites --NAME and --no-NAME.
bool ParseSettingFlag(const std::string& arg, int& i, int argc, char** argv, Command& command) {
    std::vector<std::string_view> valued = {"folder", SCALE_OPTION};
    for (const CChoiceWords* choice : CHOICE_WORDS)
        valued.push_back(choice->name);
    for (const std::string_view name : valued) {
        const std::string flag = "--" + std::string(name);
        if (arg == flag && i + 1 < argc) {
            command.settings.emplace_back(name, argv[++i]);
            return true;
        }
        if (arg.starts_with(flag + "=")) {
            command.settings.emplace_back(name, arg.substr(flag.size() + 1));
            return true;
        }
    }
    for (const std::string_view name : SWITCH_NAMES) {
        if (arg == "--" + std::string(name) || arg == "--no-" + std::string(name)) {
            command.settings.emplace_back(name, arg.starts_with("--no-") ? "no" : "sì");
            return true;
        }
    }
    return false;
}

bool ParseCommand(int argc, char** argv, Command& command, std::string& error) {
    bool chosen = false;
    auto choose = [&](Command::Kind kind) {
        if (chosen)
            error = "un solo comando alla volta";
        chosen = true;
        command.kind = kind;
        return error.empty();
    };
    std::vector<std::string> positional;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!options || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (ParseSettingFlag(arg, i, argc, argv, command)) {
            if (command.settings.back() == std::pair<std::string, std::string>("folder", "")) {
                error = "--folder senza cartella";
                return false;
            }
        } else if (ParseKeptWorkFlag(arg, i, argc, argv, command.kept)) {
        } else if (arg == "--import" && i + 2 < argc) {
            command.file = argv[++i];
            command.name = argv[++i];
            if (!choose(Command::Import))
                return false;
        } else if (arg == "--restore" && hasValue) {
            command.name = argv[++i];
            if (!choose(Command::Restore))
                return false;
        } else if (arg == "--list" || arg == "--help" || arg == "-h" || arg == "--version") {
            if (!choose(arg == "--list"      ? Command::List
                        : arg == "--version" ? Command::Version
                                             : Command::Help))
                return false;
        } else {
            error = "opzione sconosciuta o incompleta: " + arg + " (quorvel --help per l'uso)";
            return false;
        }
    }
    if (command.kind == Command::Run && positional.size() == 1) {
        command.scene = positional[0];
    } else if (!positional.empty()) {
        error = "argomento in più: " + positional.back() + " (quorvel --help per l'uso)";
        return false;
    }
    return true;
}

void PrintHelp() {
    std::printf(
        "Uso: quorvel [IMPOSTAZIONI] [SCENA]\n"
        "     quorvel [IMPOSTAZIONI] --resume [SCENA]\n"
        "     quorvel [IMPOSTAZIONI] --open CODICE\n"
        "     quorvel [--folder CARTELLA] --import FILE NOME\n"
        "     quorvel [--folder CARTELLA] --restore NOME\n"
        "     quorvel [--folder CARTELLA] --list\n"
        "\n"
        "Avvia Quorvel nella cartella dei suoni e delle registrazioni (senza --folder:\n"
        "Quorvel nella cartella Musica dell'utente).\n"
        "SCENA: %s.\n"
        "\n"
        "  --resume [SCENA]    riprende l'ultima partitura della scena (senza SCENA: quella\n"
        "                      cambiata per ultima), conservata in partiture/UTENTE/\n"
        "  --open CODICE       apre una partitura dal suo codice o dal link della pagina\n"
        "  --import FILE NOME  un suono della classe al posto di NOME (CANE, Cane, In città...)\n"
        "                      da un file WAV, FLAC, Ogg, Opus o MP3 (una scena di almeno 10 s);\n"
        "                      il suono di prima va in %s/\n"
        "  --restore NOME      rimette il suono del programma (il proprio va in %s/)\n"
        "  --list              mostra quali suoni sono della classe e quanto durano, e il\n"
        "                      codice della partitura di ogni registrazione\n"
        "  --help, --version   questo aiuto, la versione\n"
        "\n"
        "Impostazioni, ognuna col suo contrario:\n"
        "  --folder CARTELLA    la cartella della classe (anche su un server)\n"
        "  --scale N, --scale auto\n"
        "                       la grandezza della finestra (1, 1.5, 2), o quanto entra\n"
        "  --[no-]fullscreen    a tutto schermo\n"
        "  --[no-]kiosk         Invio, Esc ed Esci non chiudono il programma; Ctrl+Alt+Q sì\n"
        "  --[no-]suoni-classe  il riquadro dei suoni della classe su un'icona\n"
        "  --[no-]sfondo        il suono della scena (anche con Alt+S)\n"
        "  --contrasto alto|normale\n"
        "                       i colori ad alto contrasto\n"
        "  --annunci suoni|nessuno\n"
        "                       il lettore di schermo dice ogni suono che parte\n"
        "  --tocco semplice|normale\n"
        "                       il mouse sceglie, sposta e allunga a un clic alla volta\n"
        "Le stesse come righe \"nome = valore\" (folder, scene, scale, fullscreen, kiosk,\n"
        "suoni-classe, sfondo: sì o no; contrasto, annunci, tocco: le due parole) in "
        "/etc/quorvel/quorvel.conf, poi in\n"
        "~/.config/quorvel/quorvel.conf; poi QUORVEL_SCALE=N nell'ambiente, poi la riga di\n"
        "comando: ognuna vince su quelle di prima.\n",
        SceneList().c_str(), ASIDE_FOLDER, ASIDE_FOLDER);
}

// The installed tree as seen from the launcher's own path.
struct Installation {
    fs::path prefix;
    fs::path program;
    fs::path sounds;
};

// Nothing when the launcher cannot see its own path (no /proc): paths relative to an unknown
// place would make links that point nowhere.
std::optional<Installation> FindInstallation() {
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    const fs::path bin = self.parent_path();
    return Installation{bin.parent_path(), (bin / QUORVEL_PROGRAM_FROM_BIN).lexically_normal(),
                        (bin / QUORVEL_SOUNDS_FROM_BIN).lexically_normal()};
}

// A command whose whole job is what it prints fails when the printing does (a full disk, a
// closed pipe).
int Printed(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Say(std::string("non riesco a scrivere: ") + std::strerror(errno));
        return kFailureStatus;
    }
    return status;
}

std::string Padded(const std::string& text, std::size_t width) {
    const std::size_t shown = DisplayWidth(text);
    return text + std::string(shown < width ? width - shown : 1, ' ');
}

int List(const SoundFolder& folder) {
    std::printf("Suoni in %s:\n", folder.Path().c_str());
    int own = 0;
    for (const SoundName& sound : AllSounds()) {
        const SoundState state = folder.StateOf(sound);
        own += state == SoundState::Own;
        const char* what = state == SoundState::Own         ? "della classe"
                           : state == SoundState::Installed ? "del programma"
                                                            : "manca";
        std::string shown = what;
        if (const std::optional<double> seconds = folder.SecondsOf(sound);
            state == SoundState::Own && seconds)
            shown += ", " + SecondsText(*seconds) + " s";
        std::printf("  %s%s%s\n", Padded(std::string(sound.base) + ".WAV", 14).c_str(),
                    Padded(sound.italian, 16).c_str(), shown.c_str());
    }
    std::printf("Suoni della classe: %d di %zu\n", own, AllSounds().size());
    return 0;
}

int Import(const SoundFolder& folder, const std::string& file, const SoundName& sound) {
    const SoundKind kind = sound.ambience ? SoundKind::Ambience : SoundKind::Effect;
    DecodedSound decoded;
    std::string error;
    if (!DecodeSound(file, kind, decoded, error)) {
        Say("non riesco a leggere " + file + ": " + error);
        return kFailureStatus;
    }
    const double seconds = decoded.samples.size() / PROGRAM_RATE;
    const ShapedSound shaped = ShapeSound(std::move(decoded.samples), kind, decoded.longer);
    if (shaped.outcome == ShapeOutcome::TooShort) {
        Say(file + " dura " + SecondsText(seconds) +
            " s: il suono di una scena deve durare almeno " +
            SecondsText(MIN_AMBIENCE_SAMPLES / PROGRAM_RATE) + " s");
        return kFailureStatus;
    }
    if (shaped.outcome == ShapeOutcome::Silent) {
        Say(file + " contiene solo silenzio: non lo importo");
        return kFailureStatus;
    }
    fs::path aside;
    if (!folder.WriteOwn(sound, MakeWavFile(shaped.samples), aside, error)) {
        Say(error);
        return kFailureStatus;
    }
    std::printf("%s.WAV (%s) è ora il suono della classe\n", sound.base, sound.italian);
    if (shaped.cut)
        std::printf("Il file era più lungo di %s s, quanto può durare: ne ho tenuto i primi %s s\n",
                    SecondsText(LongestSeconds(kind)).c_str(),
                    SecondsText(LongestSeconds(kind)).c_str());
    if (!aside.empty())
        std::printf("Il suono di prima è in %s\n", aside.c_str());
    return 0;
}

int Restore(const SoundFolder& folder, const SoundName& sound) {
    fs::path aside;
    std::string error;
    if (!folder.Restore(sound, aside, error)) {
        Say(error);
        return kFailureStatus;
    }
    std::printf("%s.WAV (%s) è il suono del programma\n", sound.base, sound.italian);
    if (!aside.empty())
        std::printf("Il suono della classe è in %s\n", aside.c_str());
    return 0;
}

// The launcher's view of its run: where it is installed, and whether its failures go into a box
// as well (a run that starts the program, from the menu).
struct Context {
    std::optional<Installation> installation;
    bool box = false;
    std::vector<std::string> problems;  // met before the failure, and already said

    // Ends with a failure: its line on standard error, as scripts read it, and the same words in
    // the program's box where no terminal shows them, after any problem met before it.
    int Fail(int status, const std::string& line) const {
        Say(line);
        std::string text = "Quorvel non può partire.\n\n" + line;
        text += ProblemsText(problems);
        if (box)
            ShowFailureBox(installation->program, text);
        return status;
    }
};

// Starts the program in the folder with the settings' flags before the scene; the problems met
// on the way are shown over it in its box, where no terminal shows them.
int Run(const Context& context, const SoundFolder& folder, const Settings& settings,
        const std::optional<std::string>& scene, const std::vector<std::string>& kept,
        const std::vector<std::string>& problems) {
    if (chdir(folder.Path().c_str()) != 0)
        return context.Fail(kFailureStatus, "non riesco a entrare in " + folder.Path().string() +
                                                ": " + std::strerror(errno));
    const fs::path& program = context.installation->program;
    std::vector<std::string> words = ProgramFlags(settings);
    words.insert(words.end(), kept.begin(), kept.end());
    if (scene)
        words.push_back(*scene);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The scale as the program reads it from its environment, the same as its flag says.
    if (settings.scale)
        setenv("QUORVEL_SCALE", settings.scale->c_str(), 1);
    else
        unsetenv("QUORVEL_SCALE");
    unsetenv(FAILURE_VARIABLE);
    unsetenv(NOTICE_VARIABLE);
    if (context.box && !problems.empty()) {
        const std::string notice = "Quorvel parte lo stesso, ma:" + ProblemsText(problems);
        setenv(NOTICE_VARIABLE, ProgramTextFromUtf8(notice).c_str(), 1);
    }
    execv(program.c_str(), argv.data());
    Say("non riesco ad avviare " + program.string() + ": " + std::strerror(errno));
    return kNoProgramStatus;
}

// The settings' layers in order: the system's file, the user's file, QUORVEL_SCALE, the command
// line. A bad value of a file or of the environment is a problem, named and passed over; a bad
// one on the command line is the caller's mistake: its status, with the line in error. A setting
// that the system file's [obbligatorio] fixed is a problem in any later layer.
int ResolveSettings(const Command& command, const fs::path& prefix, const std::string& home,
                    Settings& settings, std::vector<std::string>& problems, std::string& error) {
    ReadSettingsFile(SystemSettingsFile(prefix), home, settings, problems, SettingsLayer::System);
    ReadSettingsFile(UserSettingsFile(home, std::getenv("XDG_CONFIG_HOME")), home, settings,
                     problems);
    if (const char* scale = std::getenv("QUORVEL_SCALE"); scale && *scale) {
        std::string why;
        if (!ApplySetting(settings, SCALE_OPTION, scale, home, why))
            problems.push_back(std::string("QUORVEL_SCALE=") + scale + ": " + why);
    }
    for (const auto& [name, value] : command.settings) {
        std::error_code ec;
        // A folder on the command line is relative to where the launcher was started.
        const std::string given = name == "folder" ? fs::absolute(value, ec).string() : value;
        if (ec) {
            error = "non so dove sia " + value + ": la cartella corrente non si trova (" +
                    ec.message() + ")";
            return kFailureStatus;
        }
        std::string why;
        if (IsFixed(settings, name)) {  // the school's choice, and no mistake of the caller's
            problems.push_back("--" + name + ": la scuola l'ha fissata ([obbligatorio] in " +
                               SystemSettingsFile(prefix).string() + ")");
        } else if (!ApplySetting(settings, name, given, home, why)) {
            error = "--" + name + " " + value + ": " + why;
            return kUsageStatus;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The system's own words and characters for its errors; numbers are read with '.' whatever
    // the locale (from_chars), and the program's own text stays 8-bit.
    std::setlocale(LC_ALL, "");
    Context context;
    context.installation = FindInstallation();
    Command command;
    std::string error;
    const bool parsed = ParseCommand(argc, argv, command, error);
    context.box = command.kind == Command::Run && context.installation && WantsBox();
    if (!parsed)
        return context.Fail(kUsageStatus, error);
    if (command.kind == Command::Help) {
        PrintHelp();
        return Printed(0);
    }
    if (command.kind == Command::Version) {
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return Printed(0);
    }
    const std::string& scene = command.scene.value_or("1");
    if (scene.size() != 1 || scene[0] < '1' || scene[0] >= '1' + SCENE_COUNT)
        return context.Fail(kUsageStatus, "scena sconosciuta: \"" + scene + "\" (le scene sono " +
                                              SceneList() + ")");
    std::optional<SoundName> sound;
    if (command.kind == Command::Import || command.kind == Command::Restore) {
        sound = FindSound(command.name);
        if (!sound) {
            Say("nessun suono si chiama " + command.name + " (quorvel --list mostra i nomi)");
            return kUsageStatus;
        }
    }
    if (!context.installation) {
        Say("non trovo dove è installato il programma (/proc/self/exe)");
        return kNoProgramStatus;
    }

    const std::string home = HomeFolder();
    Settings settings;
    std::vector<std::string> problems;
    const int status =
        ResolveSettings(command, context.installation->prefix, home, settings, problems, error);
    // As many as a notice names: a file of 2,000 bad lines is one mistake, not 2,000.
    for (std::size_t i = 0; i < problems.size() && i < NAMED_PROBLEMS; ++i)
        Say(problems[i]);
    if (problems.size() > NAMED_PROBLEMS)
        Say("e altri " + std::to_string(problems.size() - NAMED_PROBLEMS));
    context.problems = problems;
    if (status != 0)
        return context.Fail(status, error);
    const fs::path place = settings.folder.empty()
                               ? DefaultFolder(home, std::getenv("XDG_CONFIG_HOME"))
                               : fs::path(settings.folder);
    const SoundFolder folder(place, context.installation->sounds);
    std::vector<std::string> folderProblems;
    const bool usable = folder.Prepare(folderProblems, settings.folder.empty());
    if (!usable)
        return context.Fail(kFailureStatus, folderProblems.back());
    for (const std::string& problem : folderProblems) {
        Say(problem);
        problems.push_back(problem);
    }

    switch (command.kind) {
        case Command::Import:
            return Import(folder, command.file, *sound);
        case Command::Restore:
            return Restore(folder, *sound);
        case Command::List:
            return Printed(List(folder) | ListRecordingScores(folder.Path()));
        default:
            break;
    }
    // Kept work chooses the scene unless the command line names one; else the settings do.
    std::optional<std::string> runScene = command.scene;
    std::vector<std::string> kept, keptProblems;
    if (!KeptWorkWords(command.kept, folder.Path(), runScene, kept, keptProblems, error))
        return context.Fail(kUsageStatus, error);
    for (const std::string& problem : keptProblems) {
        Say(problem);
        problems.push_back(problem);
    }
    return Run(context, folder, settings, runScene ? runScene : settings.scene, kept, problems);
}
