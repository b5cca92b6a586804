#pragma once
// Files read with a bound and files written whole or not at all.
//
// Every file the programs write (records, profiles, case files, CSV exports) goes
// through AtomicFile: the bytes go to a temporary file created afresh in the target's
// folder (never through a link, under a short unique name), are flushed to disk, and
// the temporary file is renamed over the target, after which the folder is flushed
// too. A failed write, a run ended by a signal (an interrupt, a closed pipe, a
// timer, a CPU limit: every signal whose default ends the process and that the
// program left at its default) or an abandoned file leaves the target as it was and
// no temporary file. A target that exists and
// is not a regular file (a folder, a device, a FIFO, a symbolic link) is refused;
// so is one the user may not write in place ("it is read-only"), though the folder
// would let him replace it (root, whom the system lets write it, goes on). An
// existing target's owner, group and permission bits are kept; a target whose owner
// or group the user cannot give the new file (another user's, or a group he is not
// in) is refused ("it belongs to another user") rather than taken over.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace common {

// The largest case file the programs read.
inline constexpr std::size_t kMaxCaseFileBytes = std::size_t(1) << 20;

// Why a file could not be read whole.
struct FileReadError {
    // the system's description of the fault, "it is a FIFO", "it is a device", "it is
    // not a regular file", or "larger than N bytes"
    std::string message;
    bool tooLarge = false;
    std::string head;  // when too large: the first `limit` bytes, where the bound cuts
};

// The bytes of the regular file at `path`, at most `limit` of them. A folder, a
// FIFO or a device is refused at once, never waited for.
Result<std::string, FileReadError> readFileBounded(const std::string& path, std::size_t limit);

// The bytes of the file at `path` (at most kMaxCaseFileBytes); nothing when it
// cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// Removes the temporary files of every AtomicFile that is being written, for a
// process that must end at once (it may be called from a signal handler): their
// targets stay as they were.
void removeTemporaryFiles();

// A file written in pieces and put in place whole by commit().
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // discards the file unless it was committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the target and creates the temporary file.
    Result<void> open(const std::string& path);
    // Adds bytes (buffered). Once a write failed, nothing more is written and
    // commit() reports the fault.
    void write(std::string_view bytes);
    bool failed() const { return fault_ != 0; }
    // Writes what is buffered, flushes it to disk and renames the temporary file
    // over the target; on a fault the temporary file is removed.
    Result<void> commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

private:
    void flushBuffer();

    std::string target_;
    std::string temporary_;
    std::string buffer_;
    int fd_ = -1;
    int slot_ = -1;  // in the registry of temporary files removed on a signal
    int fault_ = 0;  // errno of the first failed write
    unsigned mode_ = 0;
    bool keepMode_ = false;
};

// Writes `content` to `path` through an AtomicFile.
Result<void> writeFileAtomically(const std::string& path, std::string_view content);

}  // namespace common
