/*
 * Forks and executes the server under test, then polls its log file until the start line shows
 * which port it got. That port feeds the clients handed to tests, and the same log serves later
 * reads. The process id decides who cleans up: it stays set until a stop has been confirmed, and
 * the destructor kills whatever it still names.
 */
#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "run_tool.h"

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts the servers of this test process, so that two of them never share a log; with the process
// id the first name ends in "-1.log".
int counter = 0;

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args)
{
    logPath_ = testing::TempDir() + "server-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".log";
    std::vector<std::string> all = {SERVER_PATH, "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(log, 2);
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers the child
        // inherited from the test.
        _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        const std::string text = slurp(logPath_);
        // "listening on http://HOST:PORT" or "https://…", HOST an IPv4 address.
        if (const std::size_t on = text.find("listening on "); on != std::string::npos) {
            const std::size_t scheme = text.find("://", on);
            const std::size_t colon = scheme == std::string::npos ? scheme : text.find(':', scheme + 3);
            if (colon != std::string::npos) {
                port_ = std::atoi(text.c_str() + colon + 1);
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Records a failure without throwing, so the object still exists, with port 0.
    ADD_FAILURE() << "the server did not start: " << slurp(logPath_);
}

ServerProcess::~ServerProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Collects the killed child, which would otherwise remain a zombie.
        waitpid(pid_, nullptr, 0);
    }
    std::remove(logPath_.c_str());
}

httpc::Client ServerProcess::client() const
{
    httpc::Client c("127.0.0.1", port_);
    c.set_read_timeout(20, 0);
    return c;
}

std::string ServerProcess::log() const { return slurp(logPath_); }

int ServerProcess::terminate()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Once collected, the number may go to another process, so it is forgotten before the
            // destructor could signal it. After a timeout it stays set and the destructor kills
            // the server.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Passes `args` as they are, without the --listen the constructor adds.
int runServerToEnd(const std::vector<std::string>& args, std::string& err)
{
    const ToolRun run = runTool(SERVER_PATH, args);
    err = run.err;
    return run.exitCode;
}
