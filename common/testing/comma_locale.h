#pragma once
// Switches the C library to a locale whose decimal separator is ',' for the life of
// the object, as a window's toolkit does from the environment. When no such locale
// is installed one is built with localedef in a scratch folder (the `locales`
// package brings the sources). active() tells whether the switch took effect.

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class CommaLocale {
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                return;
        scratch_ = std::filesystem::temp_directory_path() / ("comma_locale_" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::create_directories(scratch_, ec);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (scratch_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return;
        ::setenv("LOCPATH", scratch_.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        if (!scratch_.empty()) {
            ::unsetenv("LOCPATH");
            std::error_code ec;
            std::filesystem::remove_all(scratch_, ec);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::filesystem::path scratch_;
};
