// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point on the desktop: without a display it says so in one line and
// fails; otherwise it runs the program on the SDL backend, with the class folder it runs in.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "program/program_entry.h"
#include "program/program_host.h"
#include "settings/settings.h"
#include "class_folder/folder_class_sounds.h"

namespace {

// The desktop's side of the program: the launcher's words come in the environment, the
// composition's code is kept in the class folder (by the program itself), and the class's own
// sounds are kept in the folder the program runs in, as the launcher keeps them.
class CDesktopHost final : public CProgramHost {
public:
    CDesktopHost()
        : m_classSounds(std::filesystem::current_path(m_noFolder),
                        CFolderClassSounds::FindInstalledSounds()) {}

    CLauncherMessage LauncherMessage() const override {
        // The launcher's side: launcher/failure_box.h.
        for (const auto& [variable, failure] : {std::pair{"QUORVEL_LAUNCHER_FAILURE", true},
                                                std::pair{"QUORVEL_LAUNCHER_NOTICE", false}})
            if (const char* text = std::getenv(variable); text && *text)
                return {text, failure};
        return {};
    }
    CClassSoundStore* ClassSounds() override { return &m_classSounds; }

private:
    std::error_code m_noFolder;  // a folder that is gone leaves the class's sounds nowhere to go
    CFolderClassSounds m_classSounds;
};

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a recording's write fail, with its box, rather than end the run.
    std::signal(SIGXFSZ, SIG_IGN);
    // The school's [obbligatorio] holds also where the program is started without the launcher.
    std::vector<std::string> words = launcher::ProgramArgumentsAsFixed(argc, argv);
    std::vector<char*> arguments = {argv[0]};
    for (std::string& word : words)
        arguments.push_back(word.data());
    CSdlBackend backend(static_cast<int>(arguments.size()), arguments.data());
    if (!backend.HasDisplay()) {
        std::fputs("quorvel: nessuno schermo su cui aprire la finestra\n", stderr);
        return 1;
    }
    CDesktopHost host;
    return RunProgram(backend, host);
}
