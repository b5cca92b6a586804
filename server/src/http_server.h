#pragma once
// The HTTP side of the server: routes, caps, the token, the security headers and the
// log line of each request. Connections are served by a few I/O threads, event by
// event, and cost no thread of their own; the calculations are handed to the worker
// pool, and a reply that is not ready by the deadline becomes 504 with its
// calculation stopped.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "options.h"
#include "worker_pool.h"

namespace server {

// What a calculation answers with.
struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

class HttpServer {
public:
    HttpServer(const Options& options, std::optional<std::string> token);
    ~HttpServer();

    // Serve HTTPS, TLS 1.2 and 1.3 only, with this certificate chain and its private
    // key (PEM texts); before bind(). Refused when either does not read or the key is
    // not the certificate's.
    common::Result<void> useTls(std::string_view certificateChain, std::string_view privateKey);
    bool tls() const;

    // The port bound (the one picked for port 0); -1 when the address cannot be bound.
    int bind();
    // Serves until stop() and the drain that follows it are over.
    bool listen();
    // From any thread: stop accepting, answer what was received, then end.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Equal bytes, in a time that does not depend on where they differ.
bool sameToken(std::string_view a, std::string_view b);

}  // namespace server
