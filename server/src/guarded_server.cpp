#include "guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// A connection's socket with a read buffer, the library's timeouts between bytes and
// a deadline for the request part being read.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(int sock, std::chrono::microseconds readTimeout, std::chrono::microseconds writeTimeout)
        : sock_(sock), readTimeout_(readTimeout), writeTimeout_(writeTimeout)
    {
    }

    void setDeadline(int seconds)
    {
        deadline_ = seconds > 0 ? Clock::now() + std::chrono::seconds(seconds) : Clock::time_point::max();
    }
    bool buffered() const { return begin_ < end_; }

    bool is_readable() const override { return buffered() || wait(POLLIN, readTimeout_); }
    bool is_writable() const override { return wait(POLLOUT, writeTimeout_); }

    ssize_t read(char* ptr, std::size_t size) override
    {
        if (!buffered()) {
            // A held status line (such as 100 Continue) goes out before the wait for more.
            if (!flush())
                return -1;
            // Mostly the bytes are there already (the keep-alive loop waited for them).
            ssize_t n = recv(sock_, buffer_, sizeof buffer_, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!wait(POLLIN, readTimeout_))
                    return -1;
                n = recv(sock_, buffer_, sizeof buffer_, 0);
            }
            if (n <= 0)
                return n;
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    // A response's status line and headers are held back and sent in one segment with
    // the first part of its body, so that a small answer crosses the network as one
    // packet; whatever is held goes out at the latest when the response is complete
    // (flush) or before the next read.
    ssize_t write(const char* ptr, std::size_t size) override
    {
        if (held_.empty() && size >= kStatusPrefix.size() &&
            std::string_view(ptr, kStatusPrefix.size()) == kStatusPrefix && size <= kMaxHeld) {
            held_.assign(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!held_.empty()) {
            // The held part whole first, then as much of this part as the socket takes.
            iovec parts[2] = {{held_.data(), held_.size()}, {const_cast<char*>(ptr), size}};
            std::size_t heldLeft = held_.size();
            for (;;) {
                if (!wait(POLLOUT, writeTimeout_))
                    return -1;
                msghdr m{};
                m.msg_iov = parts;
                m.msg_iovlen = 2;
                const ssize_t n = sendmsg(sock_, &m, MSG_NOSIGNAL);
                if (n < 0) {
                    if (errno == EINTR || errno == EAGAIN)
                        continue;
                    return -1;
                }
                const auto sent = static_cast<std::size_t>(n);
                if (sent >= heldLeft) {
                    held_.clear();
                    return static_cast<ssize_t>(sent - heldLeft);
                }
                heldLeft -= sent;
                parts[0].iov_base = static_cast<char*>(parts[0].iov_base) + sent;
                parts[0].iov_len = heldLeft;
            }
        }
        if (!wait(POLLOUT, writeTimeout_))
            return -1;
        return send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    // Sends what is held; false when the connection failed.
    bool flush()
    {
        std::size_t done = 0;
        while (done < held_.size()) {
            if (!wait(POLLOUT, writeTimeout_))
                return false;
            const ssize_t n = send(sock_, held_.data() + done, held_.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return false;
            if (n > 0)
                done += static_cast<std::size_t>(n);
        }
        held_.clear();
        return true;
    }

    // The connection's two addresses, asked of the system once (the library asks for
    // them with every request).
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        if (!remote_)
            remote_ = address(true);
        ip = remote_->ip;
        port = remote_->port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        if (!local_)
            local_ = address(false);
        ip = local_->ip;
        port = local_->port;
    }
    socket_t socket() const override { return sock_; }

private:
    // Readiness within `timeout`, and never past the deadline of a read.
    bool wait(short events, std::chrono::microseconds timeout) const
    {
        auto until = Clock::now() + timeout;
        if (events == POLLIN && deadline_ < until)
            until = deadline_;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left < 0)
                return false;
            pollfd p{sock_, events, 0};
            const int r = poll(&p, 1, static_cast<int>(left) + 1);
            if (r > 0)
                return true;
            if (r == 0 || errno != EINTR)
                return r > 0;
        }
    }

    struct Address {
        std::string ip;
        int port = 0;
    };

    Address address(bool remote) const
    {
        Address out;
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        const int r = remote ? getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &length)
                             : getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &length);
        if (r != 0)
            return out;
        char text[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            out.port = ntohs(v4->sin_port);
        } else if (a.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            out.port = ntohs(v6->sin6_port);
        }
        out.ip = text;
        return out;
    }

    static constexpr std::string_view kStatusPrefix = "HTTP/1.1 ";
    static constexpr std::size_t kMaxHeld = 16 * 1024;

    int sock_;
    std::chrono::microseconds readTimeout_, writeTimeout_;
    Clock::time_point deadline_ = Clock::time_point::max();
    char buffer_[4096];
    std::size_t begin_ = 0, end_ = 0;
    std::string held_;
    mutable std::optional<Address> remote_, local_;
};

thread_local GuardedStream* current = nullptr;

constexpr int kIdleSliceMs = 100;  // how soon an idle connection notices the server stopping

}  // namespace

bool GuardedServer::widenBacklog() { return ::listen(svr_sock_, kListenBacklog) == 0; }

void GuardedServer::headRead()
{
    if (current)
        current->setDeadline(0);
}

void GuardedServer::bodyStarts()
{
    if (current)
        current->setDeadline(kRequestBodySeconds);
}

void GuardedServer::bodyRead() { headRead(); }

bool GuardedServer::nextRequestArrives(socket_t sock) const
{
    const auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET && Clock::now() < until) {
        pollfd p{sock, POLLIN, 0};
        const int r = poll(&p, 1, kIdleSliceMs);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    using std::chrono::microseconds;
    using std::chrono::seconds;
    GuardedStream stream(sock, seconds(read_timeout_sec_) + microseconds(read_timeout_usec_),
                         seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
    current = &stream;
    bool ret = false;
    // The library's keep-alive loop: up to the maximum count of requests, each one
    // awaited for at most the keep-alive timeout.
    for (std::size_t count = keep_alive_max_count_; svr_sock_ != INVALID_SOCKET && count > 0; --count) {
        if (!stream.buffered() && !nextRequestArrives(sock))
            break;
        stream.setDeadline(kRequestHeadSeconds);
        bool closed = false;
        const bool processed = process_request(stream, count == 1, closed, nullptr);
        ret = stream.flush() && processed;
        if (!ret || closed)
            break;
    }
    current = nullptr;
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ret;
}

}  // namespace server
