#pragma once
// Standard input and output of the batch tools, with every fault kept: a read or a
// write that fails (a folder on standard input, a closed descriptor, a full disk, a
// file size limit) is remembered with its reason instead of being lost in a stream's
// state or thrown from inside the library.

#include <cstddef>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace common {

// Makes the standard descriptors safe to rely on: a closed one is taken by a
// descriptor on /dev/null opened the wrong way round, so that a file opened later
// never becomes standard output by accident and reading or writing it fails with
// EBADF as it did. SIGXFSZ is ignored, so that a file size limit shows as a failed
// write with a reason rather than killing the process half-way.
void guardStandardDescriptors();

// Writes to a descriptor through a buffer. The first failure is kept (error()) and
// makes every later write fail.
class FdOutBuf : public std::streambuf {
public:
    explicit FdOutBuf(int fd);
    ~FdOutBuf() override;
    int error() const { return error_; }  // errno of the first failed write, or 0
    int fd() const { return fd_; }
    // Writes what is buffered and closes the descriptor; false on a fault.
    bool close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool drain();
    bool writeAll(const char* data, std::size_t size);

    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

// Reads a descriptor through a buffer. A failed read ends the input; error() keeps
// the reason. Positions can be taken and returned to when the descriptor is a
// regular file, and only then.
class FdInBuf : public std::streambuf {
public:
    explicit FdInBuf(int fd);
    int error() const { return error_; }
    int fd() const { return fd_; }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    int fd_;
    int error_ = 0;
    bool regular_ = false;
    char buffer_[1 << 16];
};

// Whether `in` reads and `out` writes one regular file through descriptors (the same
// device and inode), as `tool <s.csv >>s.csv` makes them: a run would read back what
// it writes.
bool sameRegularFile(const std::istream& in, const std::ostream& out);

// The reason for an errno value, as the system words it.
std::string reasonOf(int errnoValue);

// Text fit to show in a message: control characters (C0, DEL) written as \xHH, so
// that what came from a file or an argument never acts on a terminal.
std::string printable(std::string_view text);

}  // namespace common
