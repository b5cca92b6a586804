#pragma once
// process-heat-server started for a test: on an ephemeral loopback port, its
// standard error (the start line and the request log) in a file the test can read.

#include <sys/types.h>

#include <string>
#include <vector>

#include "http_client.h"

class ServerProcess {
public:
    // Starts the server with `args` (after --listen 127.0.0.1:0, which a --listen in
    // `args` overrides) and waits for its
    // start line; a test failure when it does not come within 60 s.
    explicit ServerProcess(const std::vector<std::string>& args = {});
    ~ServerProcess();  // SIGKILL when still running
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    httpc::Client client() const;
    std::string log() const;
    // SIGTERM, then the exit status (-1 when it did not exit normally within 60 s).
    int terminate();

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string logPath_;
};

// Runs the server with `args` to its end (for start-up refusals): the exit status.
int runServerToEnd(const std::vector<std::string>& args, std::string& err);
