/*
 * Runs a child process with its standard streams redirected to temporary files, waits for it to
 * end, then gathers its exit status and output into a ToolRun that expectUsageError can check.
 * Because the streams are files, not pipes, a child that prints a lot cannot block while the
 * parent only waits. The order matters: input is written before the spawn, and output is read
 * after the wait.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "files.h"

extern char** environ;

ToolRun runTool(const std::string& program, const std::vector<std::string>& args, const std::string& input)
{
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart, the counter the calls within one
    // process.
    const std::string stem =
        testing::TempDir() + "tool_run_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const std::string inPath = stem + ".in", outPath = stem + ".out", errPath = stem + ".err";
    {
        // The inner scope closes the stream, flushing the input before the child opens it.
        std::ofstream f(inPath, std::ios::binary);
        f << input;
    }

    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These pointers refer into argvText, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // The path is used as given, without a PATH search; failure comes back as the return value.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ToolRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    pid_t waited = 0;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    // A child killed by a signal keeps exitCode at -1.
    if (waited == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

void expectUsageError(const ToolRun& run, std::string_view tool)
{
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // One line naming the fault, one pointing to --help; not the whole usage.
    const std::string pointer = "See '" + std::string(tool) + " --help' for the usage.\n";
    EXPECT_TRUE(run.err.starts_with(std::string(tool) + ": ")) << run.err;
    EXPECT_TRUE(run.err.ends_with(pointer)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
}
