#pragma once
// Sweeps over HTTP: a CSV body of cases with the batch tools' header rules, inputs
// fixed for every case as query parameters, and the result CSV written window by
// window, rows in input order. The body is checked whole before any case runs (a
// refusal is a 400 then); the result is made a window at a time, so the memory held
// besides the body does not grow with the number of cases.

#include <atomic>
#include <istream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api.h"
#include "common/csv.h"
#include "second/request.h"
#include "second/sweep.h"
#include "tolvane1/sweep.h"

namespace server {

enum class Program { Pipe, Exchanger };

// The query string's NAME=VALUE pairs in the order given, percent-decoded.
Params queryPairs(std::string_view target);

class Sweep {
public:
    // Checks the header, every record and the fixed settings.
    static std::variant<std::unique_ptr<Sweep>, ApiError> check(Program program, std::string body, const Params& fixed);

    std::string headerLine() const;
    // The result records of up to `count` more cases; empty once every case ran.
    // A cancelled window stops between cases and returns what it made.
    std::string nextRows(std::size_t count, const std::atomic<bool>& cancel);
    bool done() const { return done_; }

private:
    Sweep() = default;
    // The case's result record; nothing when its mode or arrangement is no word of
    // theirs. Before the run (no reader yet) only that is checked.
    std::optional<std::string> rowOf(const std::vector<std::string>& fields, const std::atomic<bool>* cancel) const;

    std::istringstream in_;
    std::unique_ptr<common::csv::Reader> reader_;
    std::vector<std::string> header_;
    std::optional<tolvane1::SweepColumns> pipe_;              // the columns of a pipe sweep,
    std::optional<second::SweepColumns> exchanger_;           // or of an exchanger sweep
    std::vector<std::pair<std::string, std::string>> fixed_;  // settings, in the order given
    // exchanger: the fixed fields, mode, arrangement and width the columns start from
    second::Request base_;
    bool done_ = false;
};

}  // namespace server
