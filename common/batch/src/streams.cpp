/*
 * Carries iostreams over raw file descriptors and keeps the errno of the first failure, which the
 * standard streams do not report. Output collects in a fixed buffer until it is full, synced or
 * closed; input is refilled by one read at a time and can seek only in a regular file. In both
 * buffers an error is sticky: once it is set, no further reads or writes are tried. The helpers
 * beside them prepare the process's descriptors and make text fit for messages.
 */
#include "common/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

namespace common {

// Fills the slots 0 to 2 that are closed, since a file opened later would otherwise get such a
// number and receive what is meant for standard output or error. Ignoring SIGXFSZ makes a write
// past the file size limit fail with EFBIG instead of ending the process.
void guardStandardDescriptors()
{
    // Standard input opened for writing, the others for reading: the slot is taken,
    // and using it the intended way fails.
    const int flags[] = {O_WRONLY, O_RDONLY, O_RDONLY};
    // Going upwards matters: open returns the lowest free number, so it normally lands on fd
    // itself and the dup2 is not needed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", flags[fd]);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string reasonOf(int errnoValue) { return std::generic_category().message(errnoValue); }

// Control bytes become \x and two hex digits: 0x1B gives 1 and 11, so "\x1B". Bytes from 0x80 up
// pass unchanged, which keeps UTF-8 text readable. A backslash is not escaped, so the result
// cannot be turned back without doubt.
std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up is negative and would pass for a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// ---- FdOutBuf ----

FdOutBuf::FdOutBuf(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

// Writes what is left but does not close the descriptor. A failure here reaches nobody, so call
// close() first when the outcome matters.
FdOutBuf::~FdOutBuf() { drain(); }

bool FdOutBuf::writeAll(const char* data, std::size_t size)
{
    while (error_ == 0 && size > 0) {
        // A write may take only part of the data, so the loop goes on from the first byte not
        // taken.
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno; EIO stands in for it, as trying again could
            // loop forever.
            error_ = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        size -= std::size_t(n);
    }
    return error_ == 0;
}

bool FdOutBuf::drain()
{
    const bool ok = writeAll(pbase(), std::size_t(pptr() - pbase()));
    // The buffer is emptied after a failure too, so those bytes are dropped and not tried again.
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok;
}

FdOutBuf::int_type FdOutBuf::overflow(int_type c)
{
    // Draining first makes room for c. With eof as c this is only a flush, and not_eof turns the
    // result into a success value.
    if (!drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdOutBuf::sync() { return drain() ? 0 : -1; }

std::streamsize FdOutBuf::xsputn(const char* s, std::streamsize n)
{
    if (error_ != 0)
        return 0;
    if (n <= epptr() - pptr()) {
        std::memcpy(pptr(), s, std::size_t(n));
        pbump(int(n));
        return n;
    }
    // Text too long for the room left goes straight to the descriptor, after the buffered bytes so
    // that the order holds. On failure 0 is returned even if a part was written.
    if (!drain() || !writeAll(s, std::size_t(n)))
        return 0;
    return n;
}

bool FdOutBuf::close()
{
    drain();
    if (fd_ >= 0) {
        // EINTR is not counted as a failure, and close is not repeated: on Linux the descriptor is
        // already released by then.
        if (::close(fd_) != 0 && error_ == 0 && errno != EINTR)
            error_ = errno;
        fd_ = -1;
    }
    return error_ == 0;
}

// ---- FdInBuf ----

FdInBuf::FdInBuf(int fd) : fd_(fd)
{
    struct stat st {};
    // Pipes and terminals have no position to return to, so both seek methods refuse them by this
    // flag.
    regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    setg(buffer_, buffer_, buffer_);
}

FdInBuf::int_type FdInBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (error_ != 0)
        return traits_type::eof();
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_ = errno;
        // Only an error is remembered; after an end of file the next call reads again, so a file
        // that has grown yields its new bytes.
        if (n <= 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(*gptr());
    }
}

FdInBuf::pos_type FdInBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode)
{
    if (!regular_ || error_ != 0)
        return pos_type(off_type(-1));
    if (dir == std::ios_base::cur) {
        const off_t here = ::lseek(fd_, 0, SEEK_CUR);
        if (here < 0)
            return pos_type(off_type(-1));
        // The descriptor stands at the end of what was buffered, not at the reader's place. After
        // a read of 1000 bytes with 100 used, 1000 - 900 gives 100.
        const off_type position = off_type(here) - (egptr() - gptr()) + off;
        // A plain position query moves nothing and keeps the buffered bytes.
        if (off == 0)
            return pos_type(position);
        return seekpos(pos_type(position), std::ios_base::in);
    }
    const off_t at = ::lseek(fd_, off_t(off), dir == std::ios_base::beg ? SEEK_SET : SEEK_END);
    if (at < 0)
        return pos_type(off_type(-1));
    // Emptying the get area makes the next read start at the new offset instead of serving old
    // bytes.
    setg(buffer_, buffer_, buffer_);
    return pos_type(off_type(at));
}

FdInBuf::pos_type FdInBuf::seekpos(pos_type pos, std::ios_base::openmode)
{
    if (!regular_ || error_ != 0)
        return pos_type(off_type(-1));
    const off_t at = ::lseek(fd_, off_t(off_type(pos)), SEEK_SET);
    if (at < 0)
        return pos_type(off_type(-1));
    setg(buffer_, buffer_, buffer_);
    return pos_type(off_type(at));
}

// Compares device and inode, so two paths or hard links to one file match. Streams on other buffer
// types, pipes and devices give false.
bool sameRegularFile(const std::istream& in, const std::ostream& out)
{
    const auto* reading = dynamic_cast<const FdInBuf*>(in.rdbuf());
    const auto* writing = dynamic_cast<const FdOutBuf*>(out.rdbuf());
    struct stat a {
    }, b{};
    return reading && writing && ::fstat(reading->fd(), &a) == 0 && ::fstat(writing->fd(), &b) == 0 &&
           S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace common
