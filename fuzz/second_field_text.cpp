// Text of the exchanger's edit fields, read and written.
//
// Reading keeps the first nine characters and takes the longest leading decimal
// number as atof does: checked against strtod wherever strtod's own extra spellings
// (inf, nan, hexadecimal) cannot start. Writing is checked against printf's "%.10g"
// (the process runs in the "C" locale), for the value read and for any bit pattern.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "second/field_text.h"

namespace {

using namespace second;

std::size_t characters(std::string_view utf8)
{
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++n)
        pos += firstCharacters(utf8.substr(pos), 1).size();
    return n;
}

void checkWrite(double v)
{
    const std::string t = writeField(v);
    if (std::isnan(v)) {
        fuzz::check(t == "nan", "nan is written as nan", t);
        return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    fuzz::check(t == buf, "written as printf's %.10g", t + " / " + buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string_view head = firstCharacters(text, kFieldReadLength);
    fuzz::check(text.compare(0, head.size(), head) == 0, "the first characters are a prefix");
    const std::size_t count = characters(head);
    fuzz::check(count <= kFieldReadLength && (head.size() == text.size() || count == kFieldReadLength),
                "nine characters, or the whole text", std::to_string(count));

    const double v = parseLeadingNumber(text);
    // The C library agrees where none of its extra spellings can start.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const bool extra = i < text.size() && (std::strchr("iInN", text[i]) != nullptr && text[i] != '\0');
    const bool hex = i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    if (!extra && !hex && text.find('\0') == std::string::npos) {
        const double expected = std::strtod(text.c_str(), nullptr);
        fuzz::check(fuzz::sameBits(v, expected), "the value atof gives", text);
    }
    fuzz::check(fuzz::sameBits(readField(text), parseLeadingNumber(head)), "a field reads its first characters");

    checkWrite(v);
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        checkWrite(raw);
    }
    return 0;
}
