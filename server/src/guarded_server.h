#pragma once
// cpp-httplib's server with two changes to how a connection is served: a request's
// head (line and headers) must arrive within kRequestHeadSeconds and its body within
// kRequestBodySeconds, however slowly the bytes trickle in (the read timeout alone
// bounds only the wait for the next byte, so a client sending one byte a second
// would hold a connection thread for ever); and the listening backlog is wide
// enough for a burst of new connections. The keep-alive loop is the library's.

#include <httplib.h>

namespace server {

inline constexpr int kRequestHeadSeconds = 10;
inline constexpr int kRequestBodySeconds = 60;  // up to the 64 MiB cap
inline constexpr int kListenBacklog = 1024;

class GuardedServer : public httplib::Server {
public:
    // After binding: the backlog of connections waiting to be accepted.
    bool widenBacklog();

    // The request served on this thread: its head is in (the body, if any, gets its
    // own deadline when it is read), its body is in (no deadline while it is answered).
    static void headRead();
    static void bodyStarts();
    static void bodyRead();

private:
    bool process_and_close_socket(socket_t sock) override;
    // A request's first byte within the keep-alive timeout, the server still running.
    bool nextRequestArrives(socket_t sock) const;
};

}  // namespace server
