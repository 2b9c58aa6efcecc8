// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog driven gesture by gesture as the window system delivers them, each message
// followed by the painting the modal loop does before it waits; and files kept in memory, so
// that previews read known samples and recordings leave nothing on the disk.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "audio/wav_format.h"
#include "support/dialog_fixture.h"

// Files in memory: reads of what a test put there, creations counted and refusable, texts kept.
class CMemoryFiles final : public CFileSystem {
public:
    std::unique_ptr<CReadFile> OpenForRead(const std::string& name) override {
        const auto it = files.find(name);
        if (it == files.end())
            return nullptr;
        return std::make_unique<Reader>(it->second);
    }
    CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) override {
        ++creates;
        if (failCreate)
            return CreateResult::Failed;
        if (files.count(name))
            return CreateResult::Exists;
        files[name];
        file = std::make_unique<Writer>(files[name]);
        return CreateResult::Created;
    }
    bool Remove(const std::string& name) override { return files.erase(name) == 1; }
    FileFault KeepText(const std::string& name, std::string_view text) override {
        if (keepFault != FileFault::None)
            return keepFault;
        files[name].assign(text.begin(), text.end());
        return FileFault::None;
    }

    std::unique_ptr<CKeptText> HoldText(const std::string& name, FileFault& fault) override {
        if (holdFault == FileFault::None)
            return CFileSystem::HoldText(name, fault);
        fault = holdFault;
        return nullptr;
    }

    // A mono 8-bit file at 11025 Hz holding the samples.
    void AddWav(const std::string& name, const std::vector<std::uint8_t>& samples) {
        WavHeader header{};
        BuildWavHeader(static_cast<std::uint32_t>(samples.size()), 11025, header);
        std::vector<std::uint8_t>& bytes = files[name];
        bytes.assign(header.begin(), header.end());
        bytes.insert(bytes.end(), samples.begin(), samples.end());
    }

    std::map<std::string, std::vector<std::uint8_t>> files;
    int creates = 0;
    bool failCreate = false;
    FileFault keepFault = FileFault::None;  // what KeepText answers, when not None
    FileFault holdFault = FileFault::None;  // what HoldText answers, when not None

private:
    class Reader final : public CReadFile {
    public:
        explicit Reader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
        std::int64_t Read(std::span<std::uint8_t> into) override {
            const std::size_t n = std::min(into.size(), m_bytes.size() - m_at);
            if (n > 0)
                std::memcpy(into.data(), m_bytes.data() + m_at, n);
            m_at += n;
            return static_cast<std::int64_t>(n);
        }

    private:
        const std::vector<std::uint8_t>& m_bytes;
        std::size_t m_at = 0;
    };
    class Writer final : public CWriteFile {
    public:
        explicit Writer(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
        std::int64_t Write(std::span<const std::uint8_t> bytes) override {
            m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
            return static_cast<std::int64_t>(bytes.size());
        }
        NameResult Close(const std::string&) override { return NameResult::Named; }

    private:
        std::vector<std::uint8_t>& m_bytes;
    };
};

class EditorFixture : public DialogFixture {
protected:
    EditorFixture() { backend.SetFiles(files); }

    // Creates the dialog and shows its first picture.
    CScoreDlg& Open() {
        CScoreDlg& dlg = Start();
        Pump();
        return dlg;
    }

    // One message, then what the loop paints before it waits again.
    void Send(std::uint32_t message, CPoint p, std::uint32_t flags = 0) {
        Post(message, p, flags);
        Pump();
    }
    void Press(CPoint p) { Send(WM_LBUTTONDOWN, p, MK_LBUTTON); }
    void Drag(CPoint p) { Send(WM_MOUSEMOVE, p, MK_LBUTTON); }
    void Hover(CPoint p) { Send(WM_MOUSEMOVE, p); }
    void Release(CPoint p) { Send(WM_LBUTTONUP, p); }
    void Click(CPoint p) {
        Press(p);
        Release(p);
    }
    // As the window system delivers a double click: press, release, double click, release.
    void DoubleClick(CPoint p) {
        Click(p);
        Send(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
        Release(p);
    }
    void RightClick(CPoint p, std::uint32_t flags = 0) {
        Send(WM_RBUTTONDOWN, p, flags | MK_RBUTTON);
        Send(WM_RBUTTONUP, p, flags);
    }
    // A palette click on the effect's cell, at the cell's centre.
    void Pick(std::int32_t effect) {
        Click({62 + 33 * (effect % 5) + 16, 146 + 33 * (effect / 5) + 16});
    }

    CRect& Region(std::int32_t r) { return RegionTable[r]; }
    CursorHandle Arrow() const { return SystemCursorHandle(SystemCursor::Arrow); }
    ColourValue Shown(std::int32_t x, std::int32_t y) const { return backend.Presented().At(x, y); }

    CMemoryFiles files;
};

constexpr ColourValue WHITE = RGB(255, 255, 255);
constexpr ColourValue BLACK = RGB(0, 0, 0);
constexpr ColourValue FILL = RGB(153, 204, 204);
constexpr ColourValue SEPARATOR = RGB(240, 240, 240);
