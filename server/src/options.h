#pragma once
// The command line of process-heat-server and its limits, each a named constant.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace server {

inline constexpr std::size_t kCalculationBodyCap = std::size_t(1) << 20;  // 1 MiB
inline constexpr std::size_t kSweepBodyCap = std::size_t(64) << 20;       // 64 MiB
inline constexpr int kReadTimeoutSeconds = 5;                             // between two reads of a request
inline constexpr int kWriteTimeoutSeconds = 5;                            // between two writes of a reply
inline constexpr int kKeepAliveSeconds = 5;                               // an idle connection is closed after this
inline constexpr std::size_t kKeepAliveRequests = 1000;
// Threads that read and write connections (apart from the workers); an idle or slow
// connection holds one, so there are many more of them than workers.
inline constexpr std::size_t kConnectionThreads = 256;
inline constexpr std::size_t kTokenFileCap = 4096;  // bytes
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
    std::string allowOrigin;  // empty: no CORS header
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
