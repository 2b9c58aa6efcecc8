// Files as the program uses them: a whole-file read under an exclusive advisory lock, and a
// create-new-then-write for recordings. Backends may wrap the real one to inject failures.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CReadFile {
public:
    virtual ~CReadFile() = default;
    // Bytes delivered (0 at the end), or -1 on an error.
    virtual std::int64_t Read(std::span<std::uint8_t> into) = 0;
};

class CWriteFile {
public:
    virtual ~CWriteFile() = default;
    // Bytes taken, which may be fewer than offered, or -1 on an error.
    virtual std::int64_t Write(std::span<const std::uint8_t> bytes) = 0;
    // Flushes and closes; false when the data may not be on disk.
    virtual bool Close() = 0;
};

enum class CreateResult { Created, Exists, Failed };

class CFileSystem {
public:
    virtual ~CFileSystem() = default;
    // Opens an existing file for reading, holding an exclusive lock while the file is open; null
    // when it does not exist, cannot be opened or another holder has it locked.
    virtual std::unique_ptr<CReadFile> OpenForRead(const std::string& name) = 0;
    // Creates a new file for writing; never replaces an existing one.
    virtual CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) = 0;
    virtual bool Remove(const std::string& name) = 0;
};

// The real files of the current directory.
CFileSystem& PosixFileSystem();
