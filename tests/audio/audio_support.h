// SPDX-License-Identifier: GPL-3.0-or-later
// What the sound tests share: a scratch folder that is the current directory, WAV files made
// byte by byte, a file system that fails on request, and the main dialog with a headless sound
// device whose calls the tests read back.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/wav_format.h"
#include "backends/headless/headless_sound_device.h"
#include "framework/file_system.h"
#include "support/dialog_fixture.h"

using Bytes = std::vector<std::uint8_t>;

// A fresh folder made the current directory for the test's life, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    // The names of the files in it, sorted.
    std::vector<std::string> Names() const;

private:
    std::string m_path;
    std::string m_previous;
};

void WriteBytes(const std::string& name, const Bytes& bytes);
// The whole file; empty when it cannot be read.
Bytes ReadBytes(const std::string& name);
bool FileExists(const std::string& name);

// A canonical 8-bit mono 11025 Hz file: the header for data length `lengthField` followed by
// `samples` (which may be shorter or longer than the field says).
Bytes WavFile(std::uint32_t lengthField, const Bytes& samples);
// Names a parameterised case by the letters and digits of its "what".
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    }
};

inline Bytes WavFile(const Bytes& samples) {
    return WavFile(static_cast<std::uint32_t>(samples.size()), samples);
}
// count bytes of one value, or a ramp that shows every position: value(i) = (first + i * step).
Bytes Constant(std::size_t count, std::uint8_t value);
Bytes Ramp(std::size_t count, std::uint8_t first = 1, std::uint8_t step = 1);

// The real files of the current directory, with failures switched on by the test and a record
// of what the program asked for.
class FaultyFiles final : public CFileSystem {
public:
    std::unique_ptr<CReadFile> OpenForRead(const std::string& name) override;
    CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) override;
    bool Remove(const std::string& name) override;
    FileFault KeepText(const std::string& name, std::string_view text) override;
    void RemoveLeftovers(const std::string& folder) override {
        PosixFileSystem().RemoveLeftovers(folder);
    }

    // ---- failures
    bool failCreate = false;
    bool everyNameExists = false;       // CreateNew answers Exists for every name
    int failWriteCall = -1;             // the write call of that number (0 first, per file) fails
    std::int64_t failWriteResult = -1;  // what the failing call returns: -1 an error, 0 a full disk
    std::size_t writePiece = 0;         // when > 0, each write takes at most this many bytes
    bool failClose = false;
    // How long each close waits before it flushes and names the file, as on a slow share.
    std::chrono::milliseconds closeDelay{0};

    // ---- the record
    std::vector<std::string> opened;   // OpenForRead names, whether or not they opened
    std::vector<std::string> created;  // CreateNew names, in order
    std::vector<std::string> removed;
    std::vector<std::string> kept;       // KeepText names, in order
    std::vector<std::size_t> readSizes;  // every Read request, in order
};

// The main dialog over a scratch folder, with a headless sound device unless the test takes
// it away. The folder holds whatever clips the test writes before Start().
class AudioFixture : public DialogFixture {
protected:
    explicit AudioFixture(std::string commandLine = "/usr/bin/quorvel")
        : DialogFixture(std::move(commandLine)) {
        auto owned = std::make_unique<CHeadlessSoundDevice>();
        device = owned.get();
        backend.SetSoundDevice(std::move(owned));
        backend.SetFiles(files);
    }
    void NoDevice() {
        backend.SetSoundDevice(nullptr);
        device = nullptr;
    }

    // The scene's ambience (MARE.WAV for scene 0) and an effect's clip, by effect index.
    static void WriteAmbience(const Bytes& samples, std::int32_t scene = 0);
    static void WriteEffect(std::int32_t effect, const Bytes& samples);
    static std::string EffectFile(std::int32_t effect);

    // User actions, delivered through the dialog's message loop.
    void ClickEffect(std::int32_t effect);
    void Listen() { RunCommand(IDC_LISTEN); }
    void Stop() { RunCommand(IDC_STOP); }
    void Record() { RunCommand(IDC_RECORD); }
    void Exit() { RunCommand(IDC_EXIT); }
    void RunCommand(std::uint16_t id) {
        Command(id);
        Pump();
    }

    // Puts an effect in slot s at the given fractions of the loop (the score's own geometry is
    // bypassed so that the sample ranges are exact).
    void PlaceSlot(std::int32_t s, std::int32_t effect, double start, double length);

    // The device's buffer numbers: the order of CreateSoundBuffer calls, failed ones included.
    std::vector<CSoundCall> CallsOf(CSoundCallKind kind) const { return device->Calls(kind); }
    // Samples of a live buffer of the device; empty when it is not live.
    Bytes Samples(int buffer);
    // The device's number of a live buffer that the dialog's table holds; -1 for none.
    int NumberOf(const CSoundBuffer* buffer) const;
    // What track t's buffer holds; empty when the track has no buffer.
    Bytes Track(int t) { return Samples(NumberOf(dialog->m_pSoundBuffers[BUF_TRACK0 + t])); }

    // The single recording in the folder (fails the test when there is not exactly one).
    Bytes TheRecording() const;

    ScratchFolder folder;
    FaultyFiles files;
    CHeadlessSoundDevice* device = nullptr;
};
