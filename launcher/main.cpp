// The installed program's launcher, bin/quorvel: it chooses the folder the program runs in
// (Quorvel in the user's music folder unless told otherwise), links the installed sounds into
// it, brings in a class's own sounds, and then starts the program there, so that the program
// reads its sounds from that folder and writes its recordings into it.
//
//   quorvel [--folder DIR] [SCENE]
//   quorvel [--folder DIR] --import FILE NAME | --restore NAME | --list
//   quorvel --help | --version
//
// Everything lies relative to the launcher's own path, so an installed tree works wherever it
// is put. The program is started by exec with plain arguments: no shell ever sees them.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/music_folder.h"
#include "launcher/sound_folder.h"
#include "launcher/sound_import.h"
#include "launcher/sound_names.h"

namespace fs = std::filesystem;
using namespace launcher;

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;
constexpr int kNoProgramStatus = 127;

struct Command {
    enum Kind { Run, Import, Restore, List, Help, Version } kind = Run;
    std::string folder;
    std::optional<std::string> scene;
    std::string file;  // --import
    std::string name;  // --import, --restore
};

void Say(const std::string& line) {
    std::fprintf(stderr, "quorvel: %s\n", line.c_str());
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
        } else if ((arg == "--folder" && hasValue) || arg.starts_with("--folder=")) {
            command.folder = arg == "--folder" ? argv[++i] : arg.substr(9);
            if (command.folder.empty()) {
                error = "--folder senza cartella";
                return false;
            }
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
        "Uso: quorvel [--folder CARTELLA] [SCENA]\n"
        "     quorvel [--folder CARTELLA] --import FILE NOME\n"
        "     quorvel [--folder CARTELLA] --restore NOME\n"
        "     quorvel [--folder CARTELLA] --list\n"
        "\n"
        "Avvia Quorvel nella cartella dei suoni e delle registrazioni (senza --folder:\n"
        "Quorvel nella cartella Musica dell'utente).\n"
        "SCENA: %s.\n"
        "\n"
        "  --import FILE NOME  un suono della classe al posto di NOME (CANE, Cane, In città...)\n"
        "                      da un file WAV, FLAC, Ogg o MP3; il suono di prima va in %s/\n"
        "  --restore NOME      rimette il suono del programma (il proprio va in %s/)\n"
        "  --list              mostra quali suoni sono della classe\n"
        "  --help, --version   questo aiuto, la versione\n",
        SceneList().c_str(), ASIDE_FOLDER, ASIDE_FOLDER);
}

// The installed tree as seen from the launcher's own path.
struct Installation {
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
    return Installation{(bin / QUORVEL_PROGRAM_FROM_BIN).lexically_normal(),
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
        std::printf("  %s%s%s\n", Padded(std::string(sound.base) + ".WAV", 14).c_str(),
                    Padded(sound.italian, 16).c_str(), what);
    }
    std::printf("Suoni della classe: %d di %zu\n", own, AllSounds().size());
    return 0;
}

int Import(const SoundFolder& folder, const std::string& file, const SoundName& sound) {
    const SoundKind kind = sound.ambience ? SoundKind::Ambience : SoundKind::Effect;
    std::vector<float> samples;
    std::string error;
    if (!DecodeSound(file, kind, samples, error)) {
        Say("non riesco a leggere " + file + ": " + error);
        return kFailureStatus;
    }
    ShapeSound(samples, kind);
    if (samples.empty()) {
        Say(file + " contiene solo silenzio: non lo importo");
        return kFailureStatus;
    }
    fs::path aside;
    if (!folder.WriteOwn(sound, MakeWavFile(samples), aside, error)) {
        Say(error);
        return kFailureStatus;
    }
    std::printf("%s.WAV (%s) è ora il suono della classe\n", sound.base, sound.italian);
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

int Run(const SoundFolder& folder, const fs::path& program,
        const std::optional<std::string>& scene) {
    if (chdir(folder.Path().c_str()) != 0) {
        Say("non riesco a entrare in " + folder.Path().string() + ": " + std::strerror(errno));
        return kFailureStatus;
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    if (scene)
        argv.push_back(const_cast<char*>(scene->c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    Say("non riesco ad avviare " + program.string() + ": " + std::strerror(errno));
    return kNoProgramStatus;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_MESSAGES, "");  // the system's own words for its errors
    Command command;
    std::string error;
    if (!ParseCommand(argc, argv, command, error)) {
        Say(error);
        return kUsageStatus;
    }
    if (command.kind == Command::Help) {
        PrintHelp();
        return Printed(0);
    }
    if (command.kind == Command::Version) {
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return Printed(0);
    }
    const std::string& scene = command.scene.value_or("1");
    if (scene.size() != 1 || scene[0] < '1' || scene[0] >= '1' + SCENE_COUNT) {
        Say("scena sconosciuta: \"" + scene + "\" (le scene sono " + SceneList() + ")");
        return kUsageStatus;
    }
    std::optional<SoundName> sound;
    if (command.kind == Command::Import || command.kind == Command::Restore) {
        sound = FindSound(command.name);
        if (!sound) {
            Say("nessun suono si chiama " + command.name + " (quorvel --list mostra i nomi)");
            return kUsageStatus;
        }
    }

    const std::optional<Installation> installation = FindInstallation();
    if (!installation) {
        Say("non trovo dove è installato il programma (/proc/self/exe)");
        return kNoProgramStatus;
    }
    std::error_code ec;
    const fs::path place = command.folder.empty()
                               ? DefaultFolder(HomeFolder(), std::getenv("XDG_CONFIG_HOME"))
                               : fs::absolute(command.folder, ec);
    if (ec) {
        Say("non so dove sia " + command.folder + ": la cartella corrente non si trova (" +
            ec.message() + ")");
        return kFailureStatus;
    }
    const SoundFolder folder(place, installation->sounds);
    std::string problem;
    const bool usable = folder.Prepare(problem);
    if (!problem.empty())
        Say(problem);
    if (!usable)
        return kFailureStatus;

    switch (command.kind) {
        case Command::Import:
            return Import(folder, command.file, *sound);
        case Command::Restore:
            return Restore(folder, *sound);
        case Command::List:
            return Printed(List(folder));
        default:
            return Run(folder, installation->program, command.scene);
    }
}
