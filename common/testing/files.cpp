/*
 * Helpers for tests that touch the file system: reading a file back, a scratch folder and a file
 * size limit that both end with their object, and an HTML check through xmllint. The check keeps
 * its page in a ScratchDir, so the folder goes away on every return path.
 */
#include "files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, with no error raised.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchDir::ScratchDir()
{
    static std::atomic<int> counter{0};
    for (;;) {
        dir_ = testing::TempDir() + "scratch_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        std::error_code ec;
        // An existing folder gives false with no error code, so the loop tries the next number; a
        // real error ends it with a test failure.
        if (std::filesystem::create_directory(dir_, ec))
            return;
        if (ec) {
            ADD_FAILURE() << "cannot make " << dir_ << ": " << ec.message();
            return;
        }
    }
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return;
    // SIGXFSZ ends the process by default; ignored, it lets the oversized write fail with an error
    // the tested code can report.
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit drops, so the destructor may raise it again without privileges.
    limited.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (active_)
        setrlimit(RLIMIT_FSIZE, &saved_);
    if (handler_ != SIG_ERR)
        std::signal(SIGXFSZ, handler_);
}

void expectWellFormedHtml(const std::string& html)
{
    ScratchDir scratch;
    const std::string page = scratch.path("page.html");
    // The temporary stream closes at the end of this statement, so the page is on disk before
    // xmllint reads it.
    std::ofstream(page, std::ios::binary) << html;
    const std::string command = "xmllint --html --noout '" + page + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run xmllint";
    std::array<char, 256> buffer;
    while (std::fgets(buffer.data(), int(buffer.size()), pipe))
        output += buffer.data();
    EXPECT_EQ(pclose(pipe), 0) << output;

    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = output.find('\n', at);
        lines.push_back(std::string_view(output).substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? output.size() : end + 1;
    }
    // A line ending in "HTML parser error : Tag svg invalid" yields the tag "svg"; other lines
    // leave the tag empty and land in rest.
    constexpr std::string_view head = "HTML parser error : Tag ", tail = " invalid";
    std::string rest;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t h = line.find(head);
        std::string_view tag;
        if (h != std::string_view::npos && line.ends_with(tail))
            tag = line.substr(h + head.size(), line.size() - tail.size() - h - head.size());
        if (tag == "svg" || tag == "rect" || tag == "line" || tag == "polyline" || tag == "text" || tag == "ellipse" ||
            tag == "path") {
            i += 2;  // the excerpt of the page and the caret line under it
        } else {
            rest += line;
            rest += '\n';
        }
    }
    EXPECT_EQ(rest, "");
}
