// The real file system, through POSIX calls.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"

namespace {

// Wraps POSIX descriptors in objects that own them: opening or creating hands the descriptor to a
// reader or a writer, whose destructor closes it. A read loops until the span is full or the input
// ends, whereas a write may take only part of the bytes and leaves the rest to its caller. Closing
// a writer also syncs it, so a caller that must know whether the data arrived calls Close itself;
// the destructor drops the result.
class CPosixReadFile final : public CReadFile {
public:
    explicit CPosixReadFile(int fd) : m_fd(fd) {}
    ~CPosixReadFile() override { ::close(m_fd); }  // closing drops the lock
    std::int64_t Read(std::span<std::uint8_t> into) override {
        std::size_t done = 0;
        while (done < into.size()) {
            const ssize_t n = ::read(m_fd, into.data() + done, into.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // An error outweighs earlier progress: 100 bytes and then a failure give -1, not 100.
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(done);
    }

private:
    int m_fd;
};

class CPosixWriteFile final : public CWriteFile {
public:
    explicit CPosixWriteFile(int fd) : m_fd(fd) {}
    ~CPosixWriteFile() override { Close(); }
    std::int64_t Write(std::span<const std::uint8_t> bytes) override {
        for (;;) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    bool Close() override {
        // A repeated call, such as the destructor's after an explicit Close, must not close a
        // number that may since belong to another file.
        if (m_fd < 0)
            return true;
        // EINVAL means that this kind of file cannot be synced, which does not count as lost data.
        const bool synced = ::fsync(m_fd) == 0 || errno == EINVAL;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return synced && closed;
    }

private:
    int m_fd;
};

class CPosixFileSystem final : public CFileSystem {
public:
    std::unique_ptr<CReadFile> OpenForRead(const std::string& name) override {
        // Without waiting: a FIFO or a device named like a sound file must not hang the program.
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<CPosixReadFile>(fd);
    }
    CreateResult CreateNew(const std::string& name, std::unique_ptr<CWriteFile>& file) override {
        // O_EXCL makes the check and the creation one step, so no file can slip in between.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
        file = std::make_unique<CPosixWriteFile>(fd);
        return CreateResult::Created;
    }
    bool Remove(const std::string& name) override { return ::unlink(name.c_str()) == 0; }
};

}  // namespace

CFileSystem& PosixFileSystem() {
    static CPosixFileSystem files;  // stateless
    return files;
}
