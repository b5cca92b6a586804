#pragma once
// What the fuzz targets share: the input cut into lines, numbers read from a line
// (C library spellings, so "inf", "nan", hexadecimal and subnormal values all come
// through), and a check that stops the run with a message when a property fails.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The input's lines, split at LF; a missing line reads as the empty text.
class Lines {
public:
    Lines(const std::uint8_t* data, std::size_t size)
    {
        std::string_view rest(reinterpret_cast<const char*>(data), size);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            lines_.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    std::string text(std::size_t i) const { return i < lines_.size() ? lines_[i] : std::string(); }
    double number(std::size_t i) const
    {
        const std::string t = text(i);
        return t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr);
    }
    float single(std::size_t i) const
    {
        const std::string t = text(i);
        return t.empty() ? 0.0f : std::strtof(t.c_str(), nullptr);
    }
    long whole(std::size_t i) const { return std::strtol(text(i).c_str(), nullptr, 10); }

private:
    std::vector<std::string> lines_;
};

[[noreturn]] inline void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "property failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = {})
{
    if (!ok)
        fail(what, detail);
}

// Same bits (a NaN equals only the very same NaN).
template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace fuzz
