#include "common/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>

namespace common {

namespace {

std::string reasonOf(int errnoValue) { return std::generic_category().message(errnoValue); }

// ---- Temporary files removed when a signal ends the process ----
//
// A fixed table, so that the handler needs neither locks nor allocation: a slot is
// claimed (1) while its name is copied in and live (2) while the file exists.

constexpr int kSlots = 64;

struct Slot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};

Slot g_slots[kSlots];

// Every signal whose default action ends the process (and that can be caught): a
// closed pipe and a spent CPU limit as much as an interrupt from the terminal.
constexpr int kCleanedSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1,
                                   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

extern "C" void removeTemporariesAndDie(int signalNumber)
{
    removeTemporaryFiles();
    ::signal(signalNumber, SIG_DFL);
    // Delivered as the handler returns: the usual death by the signal (quiet, 141 in
    // a shell, for a closed pipe; a core dump where the signal asks for one).
    ::raise(signalNumber);
}

// Installs the handler for the signals a program has left at their default action
// (a program that handles them itself, or a caller that ignores them, keeps its way).
void installHandlerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int s : kCleanedSignals) {
            struct sigaction current {};
            if (::sigaction(s, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction handler {};
            handler.sa_handler = removeTemporariesAndDie;
            sigemptyset(&handler.sa_mask);
            for (const int other : kCleanedSignals)
                sigaddset(&handler.sa_mask, other);
            ::sigaction(s, &handler, nullptr);
        }
    });
}

int claimSlot(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            return i;
        }
    }
    return -1;
}

void setSlot(int slot, int state)
{
    if (slot >= 0)
        g_slots[slot].state.store(state);
}

// ".t" and ten letters or digits: unique enough with a retry, short enough that a
// 255-byte target name still leaves room in the folder.
std::string temporaryName()
{
    static std::mutex mutex;
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), unsigned(::getpid()), unsigned(::time(nullptr))};
        return std::mt19937_64(seed);
    }();
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::lock_guard lock(mutex);
    std::string name = ".t";
    for (int i = 0; i < 10; ++i)
        name += kLetters[generator() % (sizeof kLetters - 1)];
    return name;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// What a replaced file keeps of the one it replaces.
struct Kept {
    bool exists = false;
    unsigned mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

constexpr const char* kReadOnly = "it is read-only";
constexpr const char* kOtherOwner = "it belongs to another user";

// Why an existing entry at `path` cannot be replaced; empty when it can (a regular
// file the caller may write, or nothing there). `kept` gets a regular file's
// permission bits, owner and group.
std::string refusal(const std::string& path, Kept& kept)
{
    struct stat st {};
    kept = {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : reasonOf(errno);
    if (S_ISREG(st.st_mode)) {
        // A file the user may not write in place is not his to replace either, though
        // the folder would let him (root, whom the system lets write it, goes on).
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return kReadOnly;
        kept = {true, unsigned(st.st_mode & 07777), st.st_uid, st.st_gid};
        return {};
    }
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    if (S_ISFIFO(st.st_mode))
        return "it is a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "it is a device";
    return "it is not a regular file";
}

constexpr std::size_t kBufferBytes = 1 << 16;

}  // namespace

void removeTemporaryFiles()
{
    for (Slot& slot : g_slots)
        if (slot.state.load() == 2)
            ::unlink(slot.path);
}

Result<std::string, FileReadError> readFileBounded(const std::string& path, std::size_t limit)
{
    // Opened without waiting (a FIFO nobody writes would hold the open for ever),
    // then looked at: only a regular file is read, a FIFO or a device is refused at
    // once rather than waited for or read without end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FileReadError{reasonOf(errno), false, {}};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int fault = errno;
        ::close(fd);
        return FileReadError{reasonOf(fault), false, {}};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            return FileReadError{reasonOf(EISDIR), false, {}};
        if (S_ISFIFO(st.st_mode))
            return FileReadError{"it is a FIFO", false, {}};
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return FileReadError{"it is a device", false, {}};
        return FileReadError{"it is not a regular file", false, {}};
    }
    // A regular file reads as before, blocking where it must (a slow disk).
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::string content;
    char chunk[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int fault = errno;
            ::close(fd);
            return FileReadError{reasonOf(fault), false, {}};
        }
        if (n == 0)
            break;
        if (content.size() + std::size_t(n) > limit) {
            content.append(chunk, limit - content.size());
            ::close(fd);
            return FileReadError{"larger than " + std::to_string(limit) + " bytes", true, std::move(content)};
        }
        content.append(chunk, std::size_t(n));
    }
    ::close(fd);
    return content;
}

std::optional<std::string> readWholeFile(const std::string& path)
{
    auto read = readFileBounded(path, kMaxCaseFileBytes);
    if (!read)
        return std::nullopt;
    return std::move(read).value();
}

AtomicFile::~AtomicFile() { discard(); }

Result<void> AtomicFile::open(const std::string& path)
{
    discard();
    fault_ = 0;
    buffer_.clear();
    Kept kept;
    if (std::string why = refusal(path, kept); !why.empty())
        return Error{std::move(why)};
    const bool exists = kept.exists;
    installHandlerOnce();
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = (folder == "/" ? "" : folder) + "/" + temporaryName();
        const int slot = claimSlot(temporary);
        if (slot < 0)
            return Error{reasonOf(temporary.size() >= PATH_MAX ? ENAMETOOLONG : EMFILE)};
        // Live before the file exists: a signal between the two removes nothing of ours.
        setSlot(slot, 2);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0) {
            const int fault = errno;
            setSlot(slot, 0);
            if (fault == EEXIST)
                continue;
            return Error{reasonOf(fault)};
        }
        fd_ = fd;
        slot_ = slot;
        target_ = path;
        temporary_ = temporary;
        mode_ = kept.mode;
        keepMode_ = exists;
        if (!exists)
            return {};
        // The owner and group first (a change of owner clears the set-id bits), then
        // the permission bits. A file of another user, or of a group the caller is not
        // in, is not silently taken over.
        struct stat made {};
        if (::fstat(fd, &made) == 0 && (made.st_uid != kept.owner || made.st_gid != kept.group) &&
            ::fchown(fd, kept.owner, kept.group) != 0) {
            const int fault = errno;
            discard();
            return Error{fault == EPERM ? kOtherOwner : reasonOf(fault)};
        }
        if (::fchmod(fd, kept.mode) != 0) {
            Error error{reasonOf(errno)};
            discard();
            return error;
        }
        return {};
    }
    return Error{reasonOf(EEXIST)};
}

void AtomicFile::write(std::string_view bytes)
{
    if (fd_ < 0 || fault_ != 0)
        return;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferBytes)
        flushBuffer();
}

void AtomicFile::flushBuffer()
{
    std::size_t done = 0;
    while (fault_ == 0 && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fault_ = n < 0 ? errno : EIO;
        else
            done += std::size_t(n);
    }
    buffer_.clear();
}

Result<void> AtomicFile::commit()
{
    if (fd_ < 0)
        return Error{reasonOf(EBADF)};
    flushBuffer();
    if (fault_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL)
        fault_ = errno;
    if (::close(fd_) != 0 && fault_ == 0 && errno != EINTR)
        fault_ = errno;
    fd_ = -1;
    if (fault_ == 0) {
        // Looked at again: what took the target's place meanwhile is not replaced either.
        Kept kept;
        if (std::string why = refusal(target_, kept); !why.empty()) {
            discard();
            return Error{std::move(why)};
        }
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            fault_ = errno;
    }
    if (fault_ != 0) {
        Error error{reasonOf(fault_)};
        discard();
        return error;
    }
    setSlot(slot_, 0);
    slot_ = -1;
    temporary_.clear();
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);  // the rename on disk; a file system that cannot is no fault of the file
        ::close(folder);
    }
    return {};
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    setSlot(slot_, 0);
    slot_ = -1;
    buffer_.clear();
}

Result<void> writeFileAtomically(const std::string& path, std::string_view content)
{
    AtomicFile file;
    if (auto opened = file.open(path); !opened)
        return opened;
    file.write(content);
    return file.commit();
}

}  // namespace common
