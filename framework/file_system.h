// SPDX-License-Identifier: GPL-3.0-or-later
// Files as the program uses them: a whole-file read under an exclusive advisory lock, a
// create-new-then-write for recordings that is whole or nothing, and small texts replaced whole.
// The folder may be a whole class's, shared by many accounts: nothing here follows a link that
// a classmate put there.
// Backends may wrap the real one to inject failures.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Why a file or a folder could not be had.
enum class FileFault {
    None,
    Full,        // the disk, or the account's share of it
    ReadOnly,    // a read-only disk or share
    Refused,     // no permission
    NotOwn,      // a folder that must be the writer's own is another account's
    NotFolder,   // a link or a file where a folder should be
    NotRegular,  // a link, a FIFO or a device where a file should be
    Missing,     // not there (a share that is not mounted, say)
    InUse,       // held by another program
    Other,
};

class CReadFile {
public:
    virtual ~CReadFile() = default;
    // Bytes delivered (0 at the end), or -1 on an error.
    virtual std::int64_t Read(std::span<std::uint8_t> into) = 0;
};

enum class NameResult { Named, Taken, Failed };

// A new file that takes its name only when it is closed: until then its bytes lie under a
// temporary name, so that no one ever sees it half written, not even after a crash.
class CWriteFile {
public:
    // Without Close, the file is abandoned: its bytes go and its name stays free.
    virtual ~CWriteFile() = default;
    // Bytes taken, which may be fewer than offered, or -1 on an error.
    virtual std::int64_t Write(std::span<const std::uint8_t> bytes) = 0;
    // Flushes the bytes written and gives the file the name, in the folder it was created in.
    // Taken: another file has that name now; this one stays whole, to be given another name.
    // Failed, and nothing left under the name, when the data may not be on disk.
    virtual NameResult Close(const std::string& name) = 0;
};

enum class CreateResult { Created, Exists, Failed };

// A text that a running program keeps its work in, held for as long as the object lives: a
// second program that asks for the same text is told that it is in use. The hold is a lock that
// the system lets go of even when the program is killed.
class CKeptText {
public:
    virtual ~CKeptText() = default;
    // Replaces the text whole, as CFileSystem::KeepText does, and goes on holding it.
    virtual FileFault Keep(std::string_view text) = 0;
};

class CFileSystem {
public:
    virtual ~CFileSystem() = default;
    // Opens an existing file for reading, holding an exclusive lock while the file is open; null
    // when it does not exist, cannot be opened or another holder has it locked.
    virtual std::unique_ptr<CReadFile> OpenForRead(const std::string& name) = 0;
    // Creates a new file for writing; never replaces an existing one.
    virtual CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) = 0;
    virtual bool Remove(const std::string& name) = 0;
    // Replaces the file with the text, making its folders where they are missing: the whole
    // text or the file as it was. A folder made directly in the current one is shared by every
    // account that writes there (partiture/), one inside it is the writer's own (partiture/USER/)
    // and is written in only when it is. None when kept, and where texts are not kept as files
    // (the page keeps the code in its address): nothing fails there.
    virtual FileFault KeepText(const std::string& name, std::string_view text) {
        (void)name, (void)text;
        return FileFault::None;
    }
    // Holds the text for this run, making its folders (as KeepText does) and the text itself,
    // empty, where they are missing. Null with the fault where it cannot be had: InUse when
    // another program holds it. Where files have no locks, a text kept through KeepText.
    virtual std::unique_ptr<CKeptText> HoldText(const std::string& name, FileFault& fault);
    // Removes the temporary files that new files and kept texts left in the folder when the
    // program that wrote them died, leaving those still being written.
    virtual void RemoveLeftovers(const std::string& folder) { (void)folder; }
};

inline std::unique_ptr<CKeptText> CFileSystem::HoldText(const std::string& name, FileFault& fault) {
    class CUnheldText final : public CKeptText {
    public:
        CUnheldText(CFileSystem& files, std::string name)
            : m_files(files), m_name(std::move(name)) {}
        FileFault Keep(std::string_view text) override { return m_files.KeepText(m_name, text); }

    private:
        CFileSystem& m_files;
        std::string m_name;
    };
    fault = FileFault::None;
    return std::make_unique<CUnheldText>(*this, name);
}

// The real files of the current directory.
CFileSystem& PosixFileSystem();
