/*
 * Reads a file into one string, and replaces a file by way of a temporary one that is renamed only
 * after its data was written and closed without error.
 */
#include "common/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace common {

std::optional<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return content;
}

bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error)
{
    // The same folder means the same file system in the usual case, which rename needs.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = std::generic_category().message(errno);
        return false;
    }
    int fault = 0;
    if (std::fwrite(content.data(), 1, content.size(), file) != content.size() || std::fflush(file) != 0)
        fault = errno;
    // Closing can report a late write error, but an earlier fault keeps its own errno.
    if (std::fclose(file) != 0 && fault == 0)
        fault = errno;
    std::error_code ec;
    if (fault == 0) {
        std::filesystem::rename(temporary, path, ec);
        if (!ec)
            return true;
        error = ec.message();
    } else {
        error = std::generic_category().message(fault);
    }
    // Reuses ec, so the reason has to be in `error` before this call.
    std::filesystem::remove(temporary, ec);
    return false;
}

}  // namespace common
