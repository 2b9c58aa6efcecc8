// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's side of the web page's tests: the same program on the headless
// backend, run as the desktop runs it.
//   web_reference screen ARGUMENT OUT.rgb   the start-up screen for a command line ending in
//       ARGUMENT ("-" for none) as 800 x 601 RGB bytes; prints the text controls' rectangles
//   web_reference record ARGUMENT SOUNDS OUT   reads mouse messages from standard input, one
//       a line ("down|up|dbl|move|rdown|rup X Y FLAGS"), reading the sounds from SOUNDS and
//       writing recordings into OUT
//   web_reference mix   the framework's mixer, as the desktop's device runs it, driven by commands
//       from standard input ("add SIZE", "write VOICE OFFSET HEX", "play VOICE LOOPING",
//       "stop VOICE", "position VOICE P", "remove VOICE", "mix N"), writing the samples it mixes
//       to standard output
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backends/headless/headless_sound_device.h"
#include "framework/sound_mixer.h"
#include "support/headless_program.h"

namespace {

// A file created in another folder, which takes its name there.
class CFileElsewhere final : public CWriteFile {
public:
    CFileElsewhere(std::unique_ptr<CWriteFile> file, std::string folder)
        : m_file(std::move(file)), m_folder(std::move(folder)) {}
    std::int64_t Write(std::span<const std::uint8_t> bytes) override {
        return m_file->Write(bytes);
    }
    NameResult Close(const std::string& name) override {
        return m_file->Close(m_folder + "/" + name);
    }

private:
    std::unique_ptr<CWriteFile> m_file;
    std::string m_folder;
};

// Reads the sounds from one folder and creates files in another.
class CSplitFiles final : public CFileSystem {
public:
    CSplitFiles(std::string from, std::string to) : m_from(std::move(from)), m_to(std::move(to)) {}
    std::unique_ptr<CReadFile> OpenForRead(const std::string& name) override {
        return PosixFileSystem().OpenForRead(m_from + "/" + name);
    }
    CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) override {
        std::unique_ptr<CWriteFile> created;
        const CreateResult result = PosixFileSystem().CreateNew(m_to + "/" + name, created);
        if (created)
            file = std::make_unique<CFileElsewhere>(std::move(created), m_to);
        return result;
    }
    bool Remove(const std::string& name) override {
        return PosixFileSystem().Remove(m_to + "/" + name);
    }

private:
    std::string m_from, m_to;
};

std::string CommandLine(const std::string& argument) {
    return argument == "-" ? "quorvel" : "quorvel " + argument;
}

int Screen(const std::string& argument, const std::string& out) {
    CHeadlessProgram program(CommandLine(argument));
    if (!program.Create())
        return 1;
    program.Pump();
    const CSurface& screen = program.backend.Presented();
    std::ofstream file(out, std::ios::binary);
    for (std::int32_t y = 0; y < screen.Height(); ++y)
        for (std::int32_t x = 0; x < screen.Width(); ++x) {
            const ColourValue c = screen.At(x, y);
            const char rgb[3] = {static_cast<char>(GetRValue(c)), static_cast<char>(GetGValue(c)),
                                 static_cast<char>(GetBValue(c))};
            file.write(rgb, 3);
        }
    std::string boxes;
    for (const auto& control : program.dialog->Controls()) {
        if (control->Kind() != ControlKind::StaticText)
            continue;
        const CRect& r = control->WindowRect();
        boxes += (boxes.empty() ? "" : ",") + std::to_string(r.left) + "," + std::to_string(r.top) +
                 "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    std::printf("{\"text\": [%s]}\n", boxes.c_str());
    return file ? 0 : 1;
}

int Record(const std::string& argument, const std::string& sounds, const std::string& out) {
    CSplitFiles files(sounds, out);
    CHeadlessProgram program(CommandLine(argument));
    program.backend.SetFiles(files);
    program.backend.SetSoundDevice(std::make_unique<CHeadlessSoundDevice>());
    if (!program.Create())
        return 1;
    program.Pump();
    // A key's line is "key CODE 0 FLAGS" (or keyup), its code and KEY_ flags the framework's.
    const std::map<std::string, std::uint32_t> messages = {
        {"down", WM_LBUTTONDOWN}, {"up", WM_LBUTTONUP},      {"dbl", WM_LBUTTONDBLCLK},
        {"move", WM_MOUSEMOVE},   {"rdown", WM_RBUTTONDOWN}, {"rup", WM_RBUTTONUP},
        {"key", WM_KEYDOWN},      {"keyup", WM_KEYUP}};
    std::string name;
    CMessage m;
    while (std::cin >> name >> m.point.x >> m.point.y >> m.keyFlags) {
        const auto it = messages.find(name);
        if (it == messages.end())
            return 2;
        m.message = it->second;
        const bool key = m.message == WM_KEYDOWN || m.message == WM_KEYUP;
        m.key = key ? static_cast<std::uint32_t>(m.point.x) : 0;
        if (key)
            m.point = {};
        program.backend.Post(m);
        program.Pump();
    }
    return 0;
}

int Mix() {
    CSoundMixer mixer;
    std::string command;
    std::uint32_t voice = 0, a = 0;
    while (std::cin >> command) {
        if (command == "add") {
            std::cin >> a;
            auto samples = std::make_unique<std::uint8_t[]>(a);
            std::fill_n(samples.get(), a, std::uint8_t{128});
            mixer.Add(std::move(samples), a);  // the voices are numbered as the mixer numbers them
            continue;
        }
        if (command == "mix") {
            std::cin >> a;
            std::vector<std::uint8_t> out(a);
            mixer.Mix(out);
            std::cout.write(reinterpret_cast<const char*>(out.data()), a);
            continue;
        }
        std::cin >> voice;
        if (command == "write") {
            std::string hex;
            std::cin >> a >> hex;
            const auto samples = mixer.Samples(voice);
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                samples[a + i / 2] =
                    static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16));
        } else if (command == "play") {
            std::cin >> a;
            mixer.Play(voice, a != 0);
        } else if (command == "stop") {
            mixer.Stop(voice);
        } else if (command == "position") {
            std::cin >> a;
            mixer.SetPosition(voice, a);
        } else if (command == "remove") {
            mixer.Remove(voice);
        } else {
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "screen" && argc == 4)
        return Screen(argv[2], argv[3]);
    if (mode == "record" && argc == 5)
        return Record(argv[2], argv[3], argv[4]);
    if (mode == "mix" && argc == 2)
        return Mix();
    std::fputs("usage: web_reference screen ARGUMENT OUT.rgb | record ARGUMENT SOUNDS OUT | mix\n",
               stderr);
    return 2;
}
