#pragma once
// Runs a program with arguments and a standard input, and collects what it printed.

#include <string>
#include <string_view>
#include <vector>

struct ToolRun {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

ToolRun runTool(const std::string& program, const std::vector<std::string>& args, const std::string& input = {});

// A usage error of `tool` (e.g. "second-calc"): exit status 2, nothing on standard
// output, and on standard error one line naming the fault and one pointing to --help.
void expectUsageError(const ToolRun& run, std::string_view tool);
