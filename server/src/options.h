#pragma once
// The command line of process-heat-server and its limits, each a named constant.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace server {

inline constexpr std::size_t kCalculationBodyCap = std::size_t(1) << 20;  // 1 MiB
inline constexpr std::size_t kSweepBodyCap = std::size_t(64) << 20;       // 64 MiB
// A request's head (line and header lines) must arrive whole within its deadline, its
// body within its own, however slowly the bytes trickle in.
inline constexpr std::size_t kRequestHeadCap = std::size_t(16) << 10;  // line and headers in all
inline constexpr std::size_t kRequestLineCap = std::size_t(8) << 10;   // the target, and each header
inline constexpr std::size_t kRequestHeaderLines = 100;
inline constexpr double kDefaultHeadSeconds = 10;
inline constexpr double kDefaultBodySeconds = 60;      // up to the 64 MiB cap; also a reply's writing
inline constexpr unsigned kDefaultMinBodyRate = 1024;  // bytes a second, once a body is 5 s under way
inline constexpr int kBodyRateGraceSeconds = 5;
inline constexpr double kDefaultKeepAliveSeconds = 5;  // an idle connection is closed after this
inline constexpr unsigned kMaxConnectionsLimit = 1000000;
// After a closing answer, what the client still sends is read and dropped for this
// long, up to this much, so that the answer is not lost to a reset.
inline constexpr int kLingerSeconds = 2;
inline constexpr std::size_t kLingerBytes = std::size_t(1) << 20;
inline constexpr int kListenBacklog = 1024;
// Threads that read and write the connections, apart from the workers: a connection,
// idle or slow, holds none of them. One for every four cores, at least two and at
// most four. A single one measured faster on two cores, but with it the server
// once stopped answering /api/health for a minute in the sanitizer build beside
// other tests, not yet explained; with two it never has.
constexpr unsigned ioThreadsFor(unsigned cores) { return std::clamp(cores / 4, 2u, 4u); }
inline constexpr std::size_t kDefaultMaxConnections = 10000;
inline constexpr std::size_t kDefaultMaxConnectionsPerClient = 256;
inline constexpr std::size_t kTokenFileCap = 4096;                // bytes
inline constexpr std::size_t kTlsFileCap = std::size_t(1) << 20;  // a certificate chain or key, bytes
inline constexpr unsigned kMaxWorkers = 1024;
inline constexpr unsigned kMaxQueue = 1000000;
inline constexpr double kMaxSecondsLimit = 86400;
inline constexpr int kRetryAfterSeconds = 1;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    unsigned workers = 0;           // 0: one per core
    std::optional<unsigned> queue;  // default 4 × workers
    double maxSeconds = 30;
    std::string tokenFile;
    bool noToken = false;
    std::string allowOrigin;                              // empty: no CORS header
    std::size_t maxConnections = kDefaultMaxConnections;  // beyond them: 503 and closed
    std::size_t maxConnectionsPerClient = kDefaultMaxConnectionsPerClient;
    double headSeconds = kDefaultHeadSeconds;
    double bodySeconds = kDefaultBodySeconds;
    unsigned minBodyRate = kDefaultMinBodyRate;
    double keepAliveSeconds = kDefaultKeepAliveSeconds;
    std::string tlsCert, tlsKey;  // PEM files; empty: plain HTTP
    bool help = false;
    bool version = false;
};

struct OptionsError {
    std::string message;
};

common::Result<Options, OptionsError> parseOptions(const std::vector<std::string>& args);

const char* usageText();

// 127.0.0.0/8, ::1 and localhost.
bool isLoopback(const std::string& host);

}  // namespace server
