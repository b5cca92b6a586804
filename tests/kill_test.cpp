// Writes interrupted at random moments: a batch record, a cooling profile and a
// window's save, each stopped by a signal whose default ends the process (an
// interrupt, a closed pipe, a timer, a CPU limit, ...) somewhere between its start
// and its end. Afterwards the target holds the earlier file or the new one, whole, and
// the folder holds nothing else.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Args = std::vector<std::string>;

const std::string kPipe = "Txttin=300 txtTw=20 txtu=10 txtw=3 txtd1=0.2 txtb=0.005 txtb1=0.05 txtb2=0.03";

struct Kind {
    const char* name;
    std::string target;                    // the file name in the folder
    std::function<Args(bool newer)> args;  // program and arguments writing the older or the newer file
    bool waitsForReady = false;            // prints "ready" when its writes begin
};

Args words(const std::string& text)
{
    Args out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::vector<Kind> kinds(const std::string& dir)
{
    return {
        {"tolvane1-calc --record", "r.html",
         [dir](bool newer) {
             Args a = {TOLVANE1_CALC_PATH, "cooling", newer ? "txtL1=300" : "txtL1=100", "--record", dir + "/r.html"};
             for (auto& w : words(kPipe))
                 a.push_back(w);
             return a;
         }},
        {"tolvane1-calc --profile", "p.csv",
         [dir](bool newer) {
             Args a = {TOLVANE1_CALC_PATH, "cooling", newer ? "txtL1=400" : "txtL1=100", "--profile", dir + "/p.csv"};
             for (auto& w : words(kPipe))
                 a.push_back(w);
             return a;
         }},
        {"second-calc --record", "s.html",
         [dir](bool newer) {
             Args a = {SECOND_CALC_PATH, newer ? "1003=5000" : "1003=8000", "--record", dir + "/s.html"};
             for (auto& w : words("1001=80 1002=50 1004=20 1005=40 1022=3000 1023=100 1026=5 1028=45"))
                 a.push_back(w);
             return a;
         }},
        {"window save", "w.t1case",
         [dir](bool newer) {
             return Args{TOLVANE1_SAVE_LOOP_PATH, dir + "/w.t1case", newer ? "n" : "o", "30000", newer ? "200" : "1"};
         },
         true},
    };
}

// Starts a program with its output to a pipe (read end returned) or /dev/null.
pid_t start(const Args& args, int* readEnd)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (readEnd) {
        if (::pipe(fds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (readEnd) {
        ::close(fds[1]);
        *readEnd = fds[0];
    }
    return pid;
}

// Runs to the end; the exit status.
int runWhole(const Args& args)
{
    const pid_t pid = start(args, nullptr);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A record's date and time (to the minute) blanked, so that two runs compare equal.
std::string undated(std::string text)
{
    static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, stamp, "DATE");
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The signals that end a process by default, each of them met in turn.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGPIPE, SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGVTALRM, SIGALRM, SIGPROF, SIGXCPU};

TEST(KillTest, AnInterruptedWriteLeavesTheOldFileOrTheNewOneWhole)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const rlimit noCore{0, 0};  // SIGQUIT and SIGXCPU would dump cores otherwise
    ::setrlimit(RLIMIT_CORE, &noCore);
    ScratchDir scratch;
    const std::string dir = scratch.path("out");
    std::filesystem::create_directory(dir);
    const std::vector<Kind> all = kinds(dir);

    // The older and the newer file of each kind, and how long the newer one takes.
    std::vector<std::string> older, newer, olderBytes;
    std::vector<double> seconds;
    for (const Kind& k : all) {
        ASSERT_EQ(runWhole(k.args(true)), 0) << k.name;
        newer.push_back(undated(readFile(dir + "/" + k.target)));
        const auto t0 = Clock::now();
        ASSERT_EQ(runWhole(k.args(false)), 0) << k.name;
        older.push_back(readFile(dir + "/" + k.target));
        olderBytes.push_back(older.back());
        older.back() = undated(older.back());
        seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        ASSERT_NE(older.back(), newer.back()) << k.name;
    }
    const std::vector<std::string> names = entries(dir);

    std::mt19937 random(20261217);
    constexpr int kMoments = 50;
    int sawOld = 0, sawNew = 0;
    for (int m = 0; m < kMoments; ++m) {
        const std::size_t i = std::size_t(m) % all.size();
        const Kind& k = all[i];
        SCOPED_TRACE(std::string(k.name) + ", moment " + std::to_string(m));
        int readEnd = -1;
        const pid_t pid = start(k.args(true), k.waitsForReady ? &readEnd : nullptr);
        ASSERT_GT(pid, 0);
        if (k.waitsForReady) {
            char c = 0;
            while (::read(readEnd, &c, 1) == 1 && c != '\n') {
            }
        }
        // Anywhere from the start to a little past the usual end of the write.
        std::uniform_real_distribution<double> when(0, k.waitsForReady ? 0.1 : seconds[i] * 1.3);
        std::this_thread::sleep_for(std::chrono::duration<double>(when(random)));
        const int signalNumber = kEndingSignals[std::size_t(m) % std::size(kEndingSignals)];
        SCOPED_TRACE(strsignal(signalNumber));
        ::kill(pid, signalNumber);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (readEnd >= 0)
            ::close(readEnd);
        const std::string now = undated(readFile(dir + "/" + k.target));
        EXPECT_TRUE(now == older[i] || now == newer[i]) << now.size() << " bytes";
        sawOld += now == older[i];
        sawNew += now == newer[i];
        EXPECT_EQ(entries(dir), names);  // no temporary file left
        // Back to the older file for the next moment.
        std::ofstream(dir + "/" + k.target, std::ios::binary | std::ios::trunc) << olderBytes[i];
    }
    // The moments fell on both sides of some rename.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

}  // namespace
