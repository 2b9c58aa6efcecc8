// SPDX-License-Identifier: GPL-3.0-or-later
// The class folder's start as the launcher makes it: the 30 sounds checked and placed, and
// --list's look at each, in a folder that also holds a class's own 4 GB (sparse) CANE.WAV,
// which is told by its size and never read.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "class_folder/sound_folder.h"

namespace {

namespace fs = std::filesystem;

// A temporary class folder with the generated sounds as an install holds them.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/quorvel-bench-XXXXXX";
        m_root = ::mkdtemp(pattern);
        const char* sounds = std::getenv("QUORVEL_SOUNDS_DIR");
        m_installed = m_root / "quorvel" / "sounds";
        fs::create_directories(m_installed);
        std::ifstream names(QUORVEL_SOUND_NAMES_FILE);
        for (std::string name; std::getline(names, name);)
            if (!name.empty())
                fs::copy_file(fs::path(sounds ? sounds : QUORVEL_BUILD_SOUNDS) / (name + ".WAV"),
                              m_installed / (name + ".WAV"));
        m_class = m_root / "classe";
        fs::create_directories(m_class);
        const int fd = ::open((m_class / "CANE.WAV").c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::ftruncate(fd, 4LL << 30) != 0)
            std::abort();
        ::close(fd);
    }
    ~Folder() { fs::remove_all(m_root); }
    launcher::SoundFolder Sounds() const { return {m_class, m_installed}; }

private:
    fs::path m_root, m_installed, m_class;
};

void BM_PrepareWithAHugeOwnSound(benchmark::State& state) {
    const Folder folder;
    const launcher::SoundFolder sounds = folder.Sounds();
    for (auto _ : state) {
        std::vector<std::string> problems;
        benchmark::DoNotOptimize(sounds.Prepare(problems));
    }
    state.SetLabel("goal: time < 20 ms");
}
BENCHMARK(BM_PrepareWithAHugeOwnSound)->Unit(benchmark::kMillisecond);

void BM_ListWithAHugeOwnSound(benchmark::State& state) {
    const Folder folder;
    const launcher::SoundFolder sounds = folder.Sounds();
    std::vector<std::string> problems;
    sounds.Prepare(problems);
    for (auto _ : state)
        for (const launcher::SoundName& sound : launcher::AllSounds())
            benchmark::DoNotOptimize(sounds.StateOf(sound));
    state.SetLabel("goal: time < 20 ms");
}
BENCHMARK(BM_ListWithAHugeOwnSound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
