// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's --resume, --open and the recordings' codes in --list.
#include "launcher/kept_work.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "catalogue/catalogue.h"
#include "class_folder/kept_files.h"
#include "posix/folder_at.h"
#include "posix/login_name.h"
#include "program/program_options.h"
#include "score/score_code.h"

namespace fs = std::filesystem;

namespace launcher {

namespace {

// What the program can be given on its command line as a code: URL-safe characters only (no
// blank, which would split it), no longer than any code, the scene's digit last. Whether it is
// a score is the program's strict reading to say.
bool HasCodeShape(const std::string& text) {
    // Plain ranges rather than isalnum, so the locale has no say in what passes.
    const bool safe = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
    // An empty text passes the character test, so the size must be checked before back() is
    // called. Two characters are the least: something before the scene's digit.
    return safe && text.size() >= 2 && text.size() <= SCORE_CODE_MAX_LENGTH && text.back() >= '1' &&
           text.back() < '1' + SCENE_COUNT;
}

std::string Trimmed(std::string text) {
    const auto blank = [](unsigned char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    return text;
}

// A kept text of the class folder, walked without links and never waited on (a classmate's
// FIFO), no longer than a code can be: more is damage.
SmallFile ReadKept(const fs::path& folder, const std::string& name) {
    const UniqueFd opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    SmallFile file = ReadSmallFile(opened.Get(), name, 256, false);
    file.bytes = Trimmed(file.bytes);
    return file;
}

// The file of the user's last composition of a scene (0..4), in the class folder.
std::string KeptFileOf(int scene) {
    return KeptScoreFile(LoginName(), SceneTable::fileNames[scene]);
}

// The scene whose kept composition the user changed last; nothing when none is kept.
std::optional<int> NewestKeptScene(const fs::path& folder) {
    std::optional<int> newest;
    fs::file_time_type newestTime;
    for (int scene = 0; scene < SCENE_COUNT; ++scene) {
        std::error_code ec;
        // An empty file is a run's that has kept no step yet.
        const fs::path file = folder / KeptFileOf(scene);
        const fs::file_time_type time = fs::last_write_time(file, ec);
        if (!ec && fs::file_size(file, ec) > 0 && !ec && (!newest || time > newestTime)) {
            newest = scene;
            newestTime = time;
        }
    }
    return newest;
}

}  // namespace

// Returns true when the argument was one of these flags, with i moved past the value of --open. An
// --open with no value after it is not taken, and the caller gets false as for an unknown
// argument.
bool ParseKeptWorkFlag(const std::string& arg, int& i, int argc, char** argv, KeptWork& work) {
    if (arg == "--resume") {
        work.resume = true;
        return true;
    }
    if (arg == "--open" && i + 1 < argc) {
        work.open = argv[++i];
        return true;
    }
    return false;
}

namespace {

// A query's name or value as a browser reads it: '+' a blank, each %XX its byte, once; a '%'
// that starts no such pair stays as it is.
std::string Decoded(std::string_view text) {
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                   hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace

LinkReading ReadLink(const std::string& given) {
    const std::string text = Trimmed(given);
    const std::size_t query = text.find('?');
    if (query == std::string::npos && text.find('=') == std::string::npos)
        return {HasCodeShape(text) ? std::optional(text) : std::nullopt, std::nullopt};
    // A page's address: its query before any fragment, the first of each name.
    std::string values = text.substr(query == std::string::npos ? 0 : query + 1);
    values = values.substr(0, values.find('#'));
    std::optional<std::string> code, scene;
    for (std::size_t at = 0; at <= values.size();) {
        const std::size_t end = std::min(values.find('&', at), values.size());
        const std::string_view pair = std::string_view(values).substr(at, end - at);
        at = end + 1;
        const std::size_t equals = pair.find('=');
        const std::string name = Decoded(pair.substr(0, equals));
        const std::string value =
            equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1));
        if (name == "partitura" && !code)
            code = Trimmed(value);
        else if (name == "scene" && !scene)
            scene = value;
    }
    // The scene through the one-word check of the command line's, passed over where it fails.
    const bool oneScene =
        scene && scene->size() == 1 && (*scene)[0] >= '1' && (*scene)[0] < '1' + SCENE_COUNT;
    return {code && HasCodeShape(*code) ? code : std::nullopt, oneScene ? scene : std::nullopt};
}

std::optional<std::string> CodeInText(const std::string& given) {
    return ReadLink(given).code;
}

bool KeptWorkWords(const KeptWork& work, const fs::path& folder, std::optional<std::string>& scene,
                   std::vector<std::string>& words, std::vector<std::string>& problems,
                   std::string& error) {
    if (work.open && work.resume) {
        error = "--resume e --open insieme: uno solo alla volta";
        return false;
    }
    std::optional<std::string> code;
    if (work.open) {
        const LinkReading link = ReadLink(*work.open);
        code = link.code;
        if (!code) {
            error = "questo non è il codice di una partitura né un link che ne contenga una: " +
                    *work.open;
            return false;
        }
        const std::string codeScene(1, code->back());
        if (scene && *scene != codeScene) {
            error = "la partitura è della scena " + codeScene + ", non della " + *scene;
            return false;
        }
        // A link's own scene goes to the program as the page gives it, which refuses a code of
        // another scene with its box, as in the page.
        scene = link.scene.value_or(codeScene);
    } else if (work.resume) {
        const std::optional<int> chosen =
            scene ? std::optional<int>(std::stoi(*scene) - 1) : NewestKeptScene(folder);
        if (!chosen) {
            problems.push_back("nessun lavoro da riprendere in " +
                               (folder / KEPT_SCORES_FOLDER).string() +
                               ": parte una partitura nuova");
            return true;
        }
        scene = std::to_string(*chosen + 1);
        const std::string file = (folder / KeptFileOf(*chosen)).string();
        const SmallFile kept = ReadKept(folder, KeptFileOf(*chosen));
        if (kept.missing || (kept.fault == FileFault::None && kept.bytes.empty())) {
            problems.push_back("nessun lavoro da riprendere per questa scena (" + file +
                               "): parte una partitura nuova");
            return true;
        }
        if (kept.fault != FileFault::None || !HasCodeShape(kept.bytes)) {
            problems.push_back(
                file +
                (kept.fault == FileFault::NotRegular || kept.fault == FileFault::NotFolder
                     ? " non è un file (un link?)"
                     : " non contiene una partitura") +
                ": parte una partitura nuova");
            return true;
        }
        code = kept.bytes;
    }
    if (code)
        words = {"--" + std::string(SCORE_OPTION), *code};
    return true;
}

int ListRecordingScores(const fs::path& folder) {
    std::map<unsigned, std::string> recordings;  // by number
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        unsigned number = 0;
        if (std::sscanf(name.c_str(), "QUORVEL%u.WAV", &number) == 1 &&
            name == "QUORVEL" + std::to_string(number) + ".WAV")  // as the program names them
            recordings[number] = name;
    }
    std::printf("\nRegistrazioni in %s: %zu\n", folder.c_str(), recordings.size());
    for (const auto& [number, name] : recordings) {
        const std::string code = ReadKept(folder, RecordingScoreFile(name)).bytes;
        std::printf("  %-16s%s\n", name.c_str(),
                    HasCodeShape(code) ? code.c_str() : "(partitura non conservata)");
    }
    if (!recordings.empty())
        std::printf("quorvel --open CODICE riapre la partitura di una registrazione\n");
    return 0;
}

}  // namespace launcher
