// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's files.
//
// The program's current folder is Emscripten's in-memory file system. Before the program
// starts the page puts there a name for each recording the browser's storage keeps, so that
// numbering goes on and no name is used twice; the site's sounds arrive while it runs, and
// opening one that has not arrived yet waits for it. Reading and creating are the POSIX calls
// over that folder. Creating a recording first claims its name in
// storage; a name that another tab of the page has claimed since exists too, as two programs
// share one folder on the desktop. A new file's close hands the whole file to the page's
// download queue and reports whether it got there; storage never holds a recording's bytes,
// and a claim that storage refuses (a full quota) costs the number, not the recording.
// Removing a file also forgets its name in storage, where this page claimed it, as does a
// recording that never takes its name (whole or nothing, as on the desktop). Texts are not kept
// here: the page's address holds the composition.
#include "backends/web/web_file_system.h"

#include <emscripten.h>

namespace {

// clang-format off
// 1 when the whole file was handed to the browser's download.
EM_JS(int, web_keep_file, (const char* name),
      { return Module.page.keepFile(UTF8ToString(name)) ? 1 : 0; });
// 1 when another tab of the page has claimed the recording's name since this one started.
EM_ASYNC_JS(int, web_claimed_elsewhere, (const char* name),
            { return (await Module.page.claimName(UTF8ToString(name))) ? 1 : 0; });
// 1 when the name is one of the site's sounds that has not arrived in the folder yet.
EM_JS(int, web_sound_pending, (const char* name),
      { return Module.page.soundPending(UTF8ToString(name)) ? 1 : 0; });
// Sleeps, keeping the program's stack, until the sound has arrived or could not come.
EM_ASYNC_JS(void, web_await_sound, (const char* name),
            { await Module.page.awaitSound(UTF8ToString(name)); });
EM_JS(void, web_forget_file, (const char* name), { Module.page.forgetFile(UTF8ToString(name)); });
// clang-format on

class CKeptWriteFile final : public CWriteFile {
public:
    CKeptWriteFile(std::string name, std::unique_ptr<CWriteFile> file)
        : m_name(std::move(name)), m_file(std::move(file)) {}
    ~CKeptWriteFile() override {
        if (m_file)  // abandoned: its bytes go, and so does its claim
            web_forget_file(m_name.c_str());
    }
    std::int64_t Write(std::span<const std::uint8_t> bytes) override {
        const std::int64_t n = m_file ? m_file->Write(bytes) : -1;
        if (n <= 0 && !bytes.empty())
            m_short = true;
        return n;
    }
    NameResult Close(const std::string& name) override {
        if (!m_file)
            return NameResult::Failed;
        // A file that lacks some of its data never takes its name, nor is it downloaded; one
        // the download refuses gives its name up again. Another name is claimed first.
        if (m_short)
            return Abandon();
        if (name != m_name) {
            if (web_claimed_elsewhere(name.c_str()))
                return NameResult::Taken;
            web_forget_file(m_name.c_str());
            m_name = name;
        }
        const NameResult named = m_file->Close(name);
        if (named == NameResult::Taken)
            return named;
        m_file.reset();
        if (named == NameResult::Named && web_keep_file(m_name.c_str()) != 0)
            return named;
        if (named == NameResult::Named)
            PosixFileSystem().Remove(m_name);
        web_forget_file(m_name.c_str());
        return NameResult::Failed;
    }

private:
    std::string m_name;
    std::unique_ptr<CWriteFile> m_file;
    bool m_short = false;  // a write took nothing: the file may lack data

    NameResult Abandon() {
        m_file.reset();
        web_forget_file(m_name.c_str());
        return NameResult::Failed;
    }
};

class CWebFileSystem final : public CFileSystem {
public:
    std::unique_ptr<CReadFile> OpenForRead(const std::string& name) override {
        if (web_sound_pending(name.c_str()))
            web_await_sound(name.c_str());
        return PosixFileSystem().OpenForRead(name);
    }
    CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) override {
        if (web_claimed_elsewhere(name.c_str()))
            return CreateResult::Exists;
        std::unique_ptr<CWriteFile> inner;
        const CreateResult result = PosixFileSystem().CreateNew(name, inner);
        if (result == CreateResult::Created)
            file = std::make_unique<CKeptWriteFile>(name, std::move(inner));
        return result;
    }
    bool Remove(const std::string& name) override {
        web_forget_file(name.c_str());
        return PosixFileSystem().Remove(name);
    }
};

}  // namespace

std::unique_ptr<CFileSystem> CreateWebFileSystem() {
    return std::make_unique<CWebFileSystem>();
}
