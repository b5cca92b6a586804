#pragma once
// Files in tests: reading one whole, a scratch directory removed with what it
// holds, a cap on the size of files written, and a check of HTML pages.

#include <sys/resource.h>

#include <csignal>
#include <string>

// The bytes of the file at `path`; empty when it cannot be read.
std::string readFile(const std::string& path);

// A fresh directory under testing::TempDir(), removed with its files at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// While it lives, files this process writes may grow to `bytes` only: a write past
// that fails as on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = SIG_ERR;
    bool active_ = false;
};

// A test failure unless xmllint's HTML parser reads the page without complaint.
// It knows the elements of HTML 4 only: its complaints about the SVG elements of
// the records' charts and drawings (svg, rect, line, polyline, text, ellipse,
// path) are let pass.
void expectWellFormedHtml(const std::string& html);
