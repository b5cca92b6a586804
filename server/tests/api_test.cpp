// The server from outside: its JSON against the batch tools' lines for a table of
// cases of both programs, the records against the batch tools' records, every error
// status, the deadline, the token, the headers, the log and the drain on SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/round_trip.h"
#include "files.h"
#include "routes.h"
#include "run_tool.h"
#include "server_process.h"

namespace {

// A server that refuses a body closes the connection before it is all sent; the
// client's next write must fail, not kill the test.
const bool kNoSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

using Json = nlohmann::ordered_json;
using Inputs = std::vector<std::pair<std::string, std::string>>;

const Inputs kEverydayPipe = {{"Txttin", "300"},
                              {"txtTw", "20"},
                              {"txtu", "10"},
                              {"txtw", "3"},
                              {"txtL1", "100"},
                              {"txtd1", "0.2"},
                              {"txtb", "0.005"},
                              {"txtb1", "0.05"},
                              {"txtb2", "0.03"},
                              {"Combo1", "保温材料硅酸铝"},
                              {"Combo2", "保温材料石棉(580)"}};

Inputs with(Inputs inputs, const std::string& name, const std::string& text)
{
    for (auto& [n, t] : inputs)
        if (n == name)
            t = text;
    return inputs;
}

const Inputs kDesignCase = {{"1001", "80"},   {"1002", "50"},  {"1003", "20000"}, {"1004", "20"}, {"1005", "40"},
                            {"1022", "3000"}, {"1023", "100"}, {"1026", "5"},     {"1028", "45"}};
const Inputs kRatingCase = {{"1000", "13333"}, {"1001", "80"},   {"1003", "20000"}, {"1004", "20"}, {"1020", "25"},
                            {"1021", "32"},    {"1022", "3000"}, {"1023", "100"},   {"1026", "5"},  {"1028", "45"}};

Json inputsJson(const Inputs& inputs)
{
    Json j = Json::object();
    for (const auto& [n, t] : inputs)
        j[n] = t;
    return j;
}

std::vector<std::string> settings(const Inputs& inputs)
{
    std::vector<std::string> args;
    for (const auto& [n, t] : inputs)
        args.push_back(n + "=" + t);
    return args;
}

Json post(httpc::Client& c, const std::string& path, const Json& body, int expectedStatus = 200)
{
    const auto res = c.Post(path, body.dump(), "application/json");
    if (!res) {
        ADD_FAILURE() << path << ": no answer";
        return {};
    }
    EXPECT_EQ(res->status, expectedStatus) << path << " " << res->body;
    return Json::parse(res->body, nullptr, false);
}

// The batch tool's lines from the JSON of a pipe calculation.
std::string pipeLines(const Json& j)
{
    std::string lines;
    for (const auto& w : j.at("writes"))
        lines += w[0].get<std::string>() + "=" + w[1].get<std::string>() + "\n";
    if (!j.at("error").is_null())
        lines +=
            "error=" + j["error"]["kind"].get<std::string>() + ": " + j["error"]["message"].get<std::string>() + "\n";
    return lines;
}

std::string exchangerLines(const Json& j)
{
    std::string lines;
    for (const auto& w : j.at("writes"))
        lines += w[0].get<std::string>() + "=" + w[1].get<std::string>() + "\n";
    if (!j.at("warning").is_null())
        lines += "warning=" + j["warning"].get<std::string>() + "\n";
    for (const auto& d : j.at("drawing"))
        lines += d.get<std::string>() + "\n";
    int rank = 0;
    for (const auto& row : j.at("runners_up")) {
        lines += "runner-up=" + std::to_string(++rank);
        for (const auto& v : row) {
            lines += ' ';
            lines += v.get<std::string>();
        }
        lines += "\n";
    }
    return lines;
}

// Waits until the server's health reports `running` calculations on its workers and
// `queued` waiting for one (60 s at most): tests order their requests by what the
// server holds, never by a delay.
::testing::AssertionResult waitForLoad(const ServerProcess& server, int running, int queued)
{
    httpc::Client c = server.client();
    Json last;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < until;) {
        if (const auto res = c.Get("/api/health"); res && res->status == 200) {
            last = Json::parse(res->body, nullptr, false);
            if (last.is_object() && last.value("running", -1) == running && last.value("queued", -1) == queued)
                return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::testing::AssertionFailure() << "health never showed " << running << " running and " << queued
                                         << " queued; last: " << last.dump();
}

// The TEXT of the first NAME=TEXT line of `lines`.
std::optional<std::string> lineValue(const std::string& lines, const std::string& name)
{
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(name + "="))
            return line.substr(name.size() + 1);
    return std::nullopt;
}

// Two records equal but for the line that carries the date.
void expectSameRecord(const std::string& server, const std::string& batch)
{
    std::istringstream a(server), b(batch);
    std::string la, lb;
    int differing = 0;
    while (true) {
        const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
        ASSERT_EQ(ga, gb) << "records of different lengths";
        if (!ga)
            break;
        if (la != lb) {
            ++differing;
            EXPECT_NE(la.find("日期："), std::string::npos) << la;
        }
    }
    EXPECT_LE(differing, 1);
    EXPECT_GT(server.size(), 1000u);
}

// Sends `request` as it is and reads every answer until the server closes the
// connection (a test failure when it does not within 20 s).
std::string rawConversation(int port, const std::string& request, const char* from = nullptr)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            ADD_FAILURE() << "cannot bind to " << from;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "cannot connect";
    }
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && answer.empty())
        ADD_FAILURE() << "the connection neither answered nor closed";
    close(fd);
    return answer;
}

// How many answers a conversation holds.
std::size_t answers(const std::string& conversation)
{
    std::size_t count = 0;
    for (std::size_t at = conversation.find("HTTP/1."); at != std::string::npos;
         at = conversation.find("HTTP/1.", at + 1))
        if (at == 0 || conversation[at - 1] == '\n' || conversation[at - 1] == '}')
            ++count;
    return count;
}

// Sends `request` as it is and reads the answer (one, with its Content-Length).
std::string rawExchange(int port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "cannot connect";
    }
    (void)!write(fd, request.data(), request.size());
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = answer.find("\r\n\r\n");
        const std::size_t length = answer.find("Content-Length: ");
        if (end != std::string::npos && length != std::string::npos && length < end &&
            answer.size() >= end + 4 + std::stoul(answer.substr(length + 16)))
            break;
    }
    close(fd);
    return answer;
}

class Api : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new ServerProcess({"--workers", "2"}); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    static ServerProcess* server_;
};
ServerProcess* Api::server_ = nullptr;

TEST_F(Api, PipeCalculationsEqualTheBatchToolsLines)
{
    const struct {
        const char* name;
        const char* kind;
        Inputs inputs;
    } cases[] = {
        {"everyday cooling", "cooling", kEverydayPipe},
        {"everyday equal", "equal", kEverydayPipe},
        {"a fresh window", "cooling", {}},
        {"pipe of length 0", "equal", with(kEverydayPipe, "txtL1", "0")},
        {"overflowing bore", "cooling", with(kEverydayPipe, "txtd1", "1e39")},
        {"full-width digits and blanks", "cooling", with(kEverydayPipe, "Txttin", "　３００ ")},
        {"short cooling pipe", "cooling", with(kEverydayPipe, "txtL1", "0.7")},
    };
    httpc::Client c = server_->client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> args = {k.kind};
        for (const std::string& s : settings(k.inputs))
            args.push_back(s);
        const ToolRun batch = runTool(TOLVANE1_CALC_PATH, args);
        const Json j = post(c, std::string("/api/tolvane1/") + k.kind, Json{{"inputs", inputsJson(k.inputs)}});
        EXPECT_EQ(pipeLines(j), batch.out);

        // The one-field text endpoint gives the field's text.
        httpc::Params params(k.inputs.begin(), k.inputs.end());
        params.emplace("field", "txtQ1");
        const auto res = c.Get(std::string("/api/tolvane1/") + k.kind + ".txt", params, {});
        ASSERT_TRUE(res);
        if (const auto text = lineValue(batch.out, "txtQ1")) {
            EXPECT_EQ(res->status, 200);
            EXPECT_EQ(res->body, *text);
        } else {
            EXPECT_EQ(res->status, 422);
            EXPECT_EQ("error=" + res->body + "\n", batch.out.substr(batch.out.rfind("error=")));
        }
    }
}

TEST_F(Api, ExchangerClicksEqualTheBatchToolsLines)
{
    const struct {
        const char* name;
        Inputs inputs;
        const char* mode;
        const char* arrangement;
        int width;
        const char* unwritten;  // the reason's kind when the click writes no area
    } cases[] = {
        {"design", kDesignCase, "设计", "1016", 726, nullptr},
        {"design staggered, narrow", kDesignCase, "设计", "1017", 300, nullptr},
        {"rating", kRatingCase, "校核", "1016", 726, nullptr},
        {"no mode item", kDesignCase, "none", "none", 726, "no-mode: "},
        {"no solution", {{"1001", "80"}, {"1002", "79.99"}}, "设计", "1016", 726, "no-solution: "},
    };
    httpc::Client c = server_->client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> args = settings(k.inputs);
        args.insert(args.end(), {std::string("mode=") + k.mode, std::string("arrangement=") + k.arrangement,
                                 "--client-width", std::to_string(k.width), "--runners-up"});
        const ToolRun batch = runTool(SECOND_CALC_PATH, args);
        const Json j = post(c, "/api/second/click",
                            Json{{"inputs", inputsJson(k.inputs)},
                                 {"mode", k.mode},
                                 {"arrangement", k.arrangement},
                                 {"width", k.width}});
        EXPECT_EQ(exchangerLines(j), batch.out);

        httpc::Params params(k.inputs.begin(), k.inputs.end());
        params.emplace("mode", k.mode);
        params.emplace("arrangement", k.arrangement);
        params.emplace("field", "1024");
        const auto res = c.Get("/api/second/click.txt", params, {});
        ASSERT_TRUE(res);
        if (!k.unwritten) {
            EXPECT_EQ(res->status, 200);
            EXPECT_EQ(res->body, lineValue(batch.out, "1024"));
        } else {
            // The click wrote no area (or cleared it): 422 and why, never an empty 200.
            EXPECT_EQ(lineValue(batch.out, "1024").value_or(""), "");
            EXPECT_EQ(res->status, 422);
            EXPECT_EQ(res->body.rfind(k.unwritten, 0), 0u) << res->body;
        }
    }
}

// A text route answers 200 only with a result's text. The exchanger's inputs are the
// fields its mode reads: a field read in one mode is written in the other.
TEST_F(Api, TextRoutesAnswerOnlyResults)
{
    const struct {
        const char* path;
        Inputs inputs;
        const char* mode;  // the exchanger's
        const char* field;
        int status;
        const char* start;  // of the body (of the error code for a 400)
    } cases[] = {
        {"/api/second/click.txt", kDesignCase, "设计", "1020", 200, "31"},
        {"/api/second/click.txt", kDesignCase, "设计", "1001", 400, "not-a-result"},
        {"/api/second/click.txt", kDesignCase, "设计", "1002", 400, "not-a-result"},
        {"/api/second/click.txt", kRatingCase, "校核", "1002", 200, "45"},
        {"/api/second/click.txt", kRatingCase, "校核", "1020", 400, "not-a-result"},
        {"/api/second/click.txt", kRatingCase, "校核", "1087", 422, "not-written: "},
        // The equal-temperature calculation clears the outlet's results.
        {"/api/tolvane1/equal.txt", kEverydayPipe, nullptr, "txtt1", 422, "not-written: "},
        {"/api/tolvane1/cooling.txt", kEverydayPipe, nullptr, "txtt1", 200, ""},
    };
    httpc::Client c = server_->client();
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.path) + " " + k.field);
        httpc::Params params(k.inputs.begin(), k.inputs.end());
        params.emplace("field", k.field);
        if (k.mode)
            params.emplace("mode", k.mode);
        const auto res = c.Get(k.path, params, {});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status) << res->body;
        if (k.status == 400) {
            EXPECT_EQ(Json::parse(res->body, nullptr, false)["error"]["code"], k.start) << res->body;
        } else if (k.status == 200 && *k.start) {
            EXPECT_EQ(res->body, k.start);
        } else {
            EXPECT_EQ(res->body.rfind(k.start, 0), 0u) << res->body;
        }
        EXPECT_FALSE(res->body.empty());  // never an empty text, whatever the answer
    }
}

TEST_F(Api, SizingEqualsTheBatchTool)
{
    const struct {
        const char* name;
        const char* calculation;
        const char* criterion;
    } cases[] = {
        {"found, equal", "equal", "txtt03<=40"},
        {"found, cooling", "cooling", "txtt3p<=33"},
        {"none on the grid", "cooling", "txtt03<=1"},
    };
    httpc::Client c = server_->client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> args = {"size", k.calculation, "txtb2", k.criterion, "--step", "0.01", "--max", "0.3"};
        for (const std::string& s : settings(kEverydayPipe))
            args.push_back(s);
        const ToolRun batch = runTool(TOLVANE1_CALC_PATH, args);
        const Json j = post(c, "/api/tolvane1/size",
                            Json{{"inputs", inputsJson(kEverydayPipe)},
                                 {"calculation", k.calculation},
                                 {"layer", "txtb2"},
                                 {"criterion", k.criterion},
                                 {"step", "0.01"},
                                 {"max", "0.3"}});
        const std::string layer = j["layer_text"].is_null() ? "" : "txtb2=" + j["layer_text"].get<std::string>() + "\n";
        EXPECT_EQ(layer + pipeLines(j), batch.out);
        ASSERT_EQ(j["curve"].size(), 31u);
        EXPECT_EQ(j["curve"][1][0], "0.01");
        EXPECT_TRUE(j["curve"][1][1].is_number());
    }
}

// The economic thickness: the answer, the costs and the cost curve are the batch
// tool's, figure for figure.
TEST_F(Api, EconomicSizingEqualsTheBatchTool)
{
    const struct {
        const char* name;
        const char* calculation;
        const char* limit;  // "" for none
        Json cost;
    } cases[] = {
        {"equal, S given", "equal", "",
         Json{{"heat", "40"}, {"hours", "8000"}, {"inner", "900"}, {"outer", "600"}, {"rate", "0.2"}}},
        {"cooling, area limit, S from i and n", "cooling", "q_area<=60",
         Json{{"heat", "40"},
              {"hours", "8000"},
              {"inner", "900"},
              {"outer", "3000"},
              {"cover", "20"},
              {"interest", "0.08"},
              {"years", "15"}}},
    };
    httpc::Client c = server_->client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScratchDir dir;
        std::vector<std::string> args = {"size", k.calculation, "txtb2", "economic", "--step",
                                         "0.01", "--max",       "0.3",   "--curve",  dir.path("c.csv")};
        if (*k.limit)
            args.push_back(k.limit);
        for (const auto& [name, text] : k.cost.items())
            args.push_back("cost." + name + "=" + text.get<std::string>());
        for (const std::string& s : settings(kEverydayPipe))
            args.push_back(s);
        const ToolRun batch = runTool(TOLVANE1_CALC_PATH, args);
        ASSERT_EQ(batch.exitCode, 0) << batch.err;
        Json body{{"inputs", inputsJson(kEverydayPipe)},
                  {"calculation", k.calculation},
                  {"layer", "txtb2"},
                  {"criterion", "economic"},
                  {"cost", k.cost},
                  {"step", "0.01"},
                  {"max", "0.3"}};
        if (*k.limit)
            body["limit"] = k.limit;
        const Json j = post(c, "/api/tolvane1/size", body);
        ASSERT_TRUE(j["economic"].is_object()) << j.dump();
        std::string lines = "txtb2=" + j["layer_text"].get<std::string>() + "\n" + pipeLines(j);
        for (const char* name : {"annual_cost", "heat_cost", "investment", "rate"})
            lines +=
                std::string("economic.") + name + "=" + common::roundTripText(j["economic"][name].get<double>()) + "\n";
        EXPECT_EQ(lines, batch.out);
        auto cell = [](const Json& v) { return v.is_null() ? std::string() : common::roundTripText(v.get<double>()); };
        std::string csv = "txtb2,annual_cost,heat_cost,investment";
        if (*k.limit)
            csv += ",q_area";
        csv += '\n';
        ASSERT_EQ(j["cost_curve"].size(), 31u);
        for (std::size_t i = 0; i < j["cost_curve"].size(); ++i) {
            const Json& row = j["cost_curve"][i];
            csv += row[0].get<std::string>();
            for (int col = 1; col <= 3; ++col) {
                csv += ',';
                csv += cell(row[col]);
            }
            if (*k.limit) {
                csv += ',';
                csv += cell(j["curve"][i][1]);
            }
            csv += '\n';
        }
        EXPECT_EQ(csv, readFile(dir.path("c.csv")));
    }
}

TEST_F(Api, ProfileRowsAreTheProfileCsvRecords)
{
    ScratchDir dir;
    std::vector<std::string> args = {"cooling", "--profile", dir.path("p.csv")};
    for (const std::string& s : settings(with(kEverydayPipe, "txtL1", "20")))
        args.push_back(s);
    ASSERT_EQ(runTool(TOLVANE1_CALC_PATH, args).exitCode, 0);
    httpc::Client c = server_->client();
    const Json j = post(c, "/api/tolvane1/profile", Json{{"inputs", inputsJson(with(kEverydayPipe, "txtL1", "20"))}});
    std::string csv = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < j["columns"].size(); ++i) {
        csv += i ? "," : "";
        csv += j["columns"][i].get<std::string>();
    }
    csv += "\n";
    for (const auto& row : j["rows"]) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            csv += i ? "," : "";
            csv += row[i].get<std::string>();
        }
        csv += "\n";
    }
    EXPECT_EQ(csv, readFile(dir.path("p.csv")));
    EXPECT_EQ(j["segments"], 40);
    EXPECT_EQ(j["stride"], 1);
}

TEST_F(Api, SweepsEqualTheBatchToolsCsv)
{
    // Many cases, so that the answer comes in several windows.
    std::string pipeCases = "mode,txtL1,Combo2\n";
    for (int i = 0; i < 150; ++i)
        pipeCases += std::string(i % 3 ? "cooling," : "equal,") + std::to_string(i) + ",\"保温材料石棉(580)\"\n";
    pipeCases += "\ncooling,1,unknown material\n";
    const std::string exchangerCases = "1001,mode,arrangement\n80,设计,1016\n85,校核,1017\n81,none,none\n";
    const Inputs exchangerFixed = {{"1002", "50"},    {"1003", "20000"}, {"1004", "20"}, {"1005", "40"},
                                   {"1022", "3000"},  {"1023", "100"},   {"1026", "5"},  {"1028", "45"},
                                   {"1000", "13333"}, {"1020", "25"},    {"1021", "32"}};
    const Inputs pipeFixed = {{"Txttin", "300"}, {"txtTw", "20"},   {"txtu", "10"},
                              {"txtw", "3"},     {"txtd1", "0.2"},  {"txtb", "0.005"},
                              {"txtb1", "0.05"}, {"txtb2", "0.03"}, {"Combo1", "保温材料硅酸铝"}};
    const struct {
        const char* name;
        const char* path;
        const char* tool;
        Inputs fixed;
        std::string cases;
    } sweeps[] = {
        {"pipe", "/api/tolvane1/sweep", TOLVANE1_CALC_PATH, pipeFixed, pipeCases},
        {"exchanger", "/api/second/sweep", SECOND_CALC_PATH, exchangerFixed, exchangerCases},
    };
    httpc::Client c = server_->client();
    for (const auto& k : sweeps) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> args = {"--csv"};
        for (const std::string& s : settings(k.fixed))
            args.push_back(s);
        const ToolRun batch = runTool(k.tool, args, k.cases);
        std::string query;
        for (const auto& [n, t] : k.fixed)
            query += (query.empty() ? "?" : "&") + n + "=" + httpc::encodeQueryParam(t);
        const auto res = c.Post(std::string(k.path) + query, k.cases, "text/csv");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
        EXPECT_EQ(res->body, batch.out);
    }
    const struct {
        const char* name;
        const char* target;
        const char* body;
        const char* code;
    } refused[] = {
        {"no mode column", "/api/tolvane1/sweep", "txtL1\n1\n", "bad-csv"},
        {"a column twice", "/api/tolvane1/sweep", "mode,txtL1,txtL1\nequal,1,1\n", "bad-csv"},
        {"a mode of neither", "/api/tolvane1/sweep", "mode\nequal\nheating\n", "bad-csv"},
        {"short record", "/api/second/sweep", "1001,1002\n80\n", "bad-csv"},
        {"fixed and a column", "/api/second/sweep?1001=80", "1001\n80\n", "bad-csv"},
        {"unknown fixed input", "/api/tolvane1/sweep?txtQ1=1", "mode\nequal\n", "unknown-name"},
        {"empty body", "/api/second/sweep", "", "bad-csv"},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.name);
        const auto res = c.Post(k.target, k.body, "text/csv");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(Json::parse(res->body, nullptr, false)["error"]["code"], k.code) << res->body;
    }
}

TEST_F(Api, RecordsAreTheBatchToolsRecordsButForTheDate)
{
    ScratchDir dir;
    httpc::Client c = server_->client();
    const struct {
        const char* name;
        std::vector<std::string> args;
        Json body;
    } pipe[] = {
        {"cooling", {"cooling"}, Json{{"calculation", "cooling"}}},
        {"equal", {"equal"}, Json{{"calculation", "equal"}}},
        {"sizing",
         {"size", "cooling", "txtb2", "txtt03<=40", "--step", "0.01", "--max", "0.2"},
         Json{{"calculation", "cooling"},
              {"layer", "txtb2"},
              {"criterion", "txtt03<=40"},
              {"step", "0.01"},
              {"max", "0.2"}}},
    };
    for (const auto& k : pipe) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> args = k.args;
        args.insert(args.end(), {"--record", dir.path("r.html")});
        for (const std::string& s : settings(kEverydayPipe))
            args.push_back(s);
        runTool(TOLVANE1_CALC_PATH, args);
        Json body = k.body;
        body["inputs"] = inputsJson(kEverydayPipe);
        const auto res = c.Post("/api/tolvane1/record", body.dump(), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        expectSameRecord(res->body, readFile(dir.path("r.html")));
    }
    std::vector<std::string> args = settings(kDesignCase);
    args.insert(args.end(), {"--record", dir.path("s.html")});
    runTool(SECOND_CALC_PATH, args);
    const auto res = c.Post("/api/second/record", Json{{"inputs", inputsJson(kDesignCase)}}.dump(), "application/json");
    ASSERT_TRUE(res);
    expectSameRecord(res->body, readFile(dir.path("s.html")));

    // The record of an earlier calculation (the page's inputs changed since) says so
    // under its title block, with the calculation's time as the page gives it.
    const struct {
        const char* path;
        Json body;
        const char* computedAt;
        const char* note;
    } earlier[] = {
        {"/api/tolvane1/record", Json{{"calculation", "equal"}, {"inputs", inputsJson(kEverydayPipe)}},
         "2000-01-02 08:05", "注意：本计算书为 2000-01-02 08:05 的计算结果，此后输入已更改，与当前显示的输入不同。"},
        {"/api/second/record", Json{{"inputs", inputsJson(kDesignCase)}}, "",
         "注意：本计算书为此前一次的计算结果，此后输入已更改，与当前显示的输入不同。"},
    };
    for (const auto& k : earlier) {
        SCOPED_TRACE(k.path);
        Json body = k.body;
        body["computed_at"] = k.computedAt;
        const auto marked = c.Post(k.path, body.dump(), "application/json");
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->status, 200);
        const std::size_t titleBlockEnd = marked->body.find("</table>");
        EXPECT_EQ(marked->body.find(std::string("<p class=\"warning\">") + k.note + "</p>"), titleBlockEnd + 9)
            << marked->body.substr(0, 4000);
    }
}

TEST_F(Api, RefusedRequestsCarryTheirStatusAndCode)
{
    std::string longChecker;  // 201 characters of three bytes each
    for (int i = 0; i < 201; ++i)
        longChecker += "工";
    const struct {
        const char* name;
        const char* path;
        std::string body;
        int status;
        const char* code;
    } cases[] = {
        {"not JSON", "/api/tolvane1/equal", "{\"inputs\":", 400, "bad-json"},
        {"not an object", "/api/tolvane1/equal", "[]", 400, "bad-json"},
        {"invalid UTF-8", "/api/tolvane1/equal", "{\"inputs\":{\"txtL1\":\"\xff\"}}", 400, "bad-json"},
        {"nested too deep", "/api/tolvane1/equal", std::string(100, '[') + std::string(100, ']'), 400, "bad-json"},
        {"unknown input", "/api/tolvane1/cooling", R"({"inputs":{"txtQ1":"1"}})", 400, "unknown-name"},
        {"unknown member", "/api/tolvane1/cooling", R"({"input":{}})", 400, "unknown-name"},
        {"number for a text", "/api/tolvane1/cooling", R"({"inputs":{"txtL1":100}})", 400, "wrong-type"},
        {"inputs not an object", "/api/second/click", R"({"inputs":[]})", 400, "wrong-type"},
        {"width as text", "/api/second/click", R"({"width":"726"})", 400, "wrong-type"},
        {"unknown field number", "/api/second/click", R"({"inputs":{"1027":"1"}})", 400, "unknown-name"},
        {"unknown mode", "/api/second/click", R"({"mode":"design"})", 400, "bad-value"},
        {"project over 200 characters", "/api/tolvane1/record",
         R"({"calculation":"cooling","record":{"project":")" + std::string(201, 'P') + "\"}}", 400, "bad-value"},
        {"checker over 200 characters", "/api/second/record", R"({"record":{"checker":")" + longChecker + "\"}}", 400,
         "bad-value"},
        {"computed_at not a time", "/api/tolvane1/record", R"({"calculation":"equal","computed_at":"08:05"})", 400,
         "bad-value"},
        {"computed_at as a number", "/api/second/record", R"({"computed_at":20001010})", 400, "wrong-type"},
        {"computed_at beside a click", "/api/second/click", R"({"computed_at":""})", 400, "unknown-name"},
        {"width 0", "/api/second/click", R"({"width":0})", 400, "bad-value"},
        {"size without layer", "/api/tolvane1/size", R"({"calculation":"equal","criterion":"txtt03<=1"})", 400,
         "missing"},
        {"size criterion of cooling only", "/api/tolvane1/size",
         R"({"calculation":"equal","layer":"txtb2","criterion":"txtt3<=1"})", 400, "bad-sizing"},
        {"economic without cost", "/api/tolvane1/size",
         R"({"calculation":"equal","layer":"txtb2","criterion":"economic"})", 400, "missing"},
        {"unknown cost", "/api/tolvane1/size",
         R"({"calculation":"equal","layer":"txtb2","criterion":"economic","cost":{"price":"1"}})", 400, "unknown-name"},
        {"cost as a number", "/api/tolvane1/size",
         R"({"calculation":"equal","layer":"txtb2","criterion":"economic","cost":{"heat":40}})", 400, "wrong-type"},
        {"negative cost", "/api/tolvane1/size",
         R"({"calculation":"equal","layer":"txtb2","criterion":"economic","cost":{"heat":"40","hours":"8000",)"
         R"("inner":"900","outer":"-1","rate":"0.2"}})",
         400, "bad-sizing"},
        {"cost beside a limit criterion", "/api/tolvane1/size",
         R"({"calculation":"equal","layer":"txtb2","criterion":"txtt03<=40","cost":{}})", 400, "bad-sizing"},
        {"record without calculation", "/api/tolvane1/record", R"({})", 400, "missing"},
        {"no such route", "/api/tolvane1/nothing", "{}", 404, "not-found"},
    };
    httpc::Client c = server_->client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto res = c.Post(k.path, k.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status);
        const Json j = Json::parse(res->body, nullptr, false);
        EXPECT_EQ(j["error"]["code"], k.code) << res->body;
        EXPECT_FALSE(j["error"]["message"].get<std::string>().empty());
    }
    const struct {
        const char* name;
        const char* target;
        const char* code;
    } gets[] = {
        {"no field", "/api/tolvane1/equal.txt?txtL1=1", "missing"},
        // An input asked as a result is not-a-result (it was bad-value before the text routes told it apart).
        {"field an input", "/api/tolvane1/cooling.txt?field=txtL1", "not-a-result"},
        {"field no field", "/api/tolvane1/cooling.txt?field=txtX", "bad-value"},
        {"unknown parameter", "/api/second/click.txt?field=1024&1027=1", "unknown-name"},
        {"width not a number", "/api/second/click.txt?field=1024&width=7x", "bad-value"},
    };
    for (const auto& k : gets) {
        SCOPED_TRACE(k.name);
        const auto res = c.Get(k.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(Json::parse(res->body, nullptr, false)["error"]["code"], k.code) << res->body;
    }
    // A body over the cap, with its length or in chunks: read and dropped, and the
    // connection serves the next request.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with its length");
        httpc::Client keep = server_->client();
        keep.set_keep_alive(true);
        const std::string body = "{\"inputs\":{}}" + std::string(1 << 20, ' ');
        const auto res = chunked ? keep.PostChunked("/api/tolvane1/equal", body, "application/json", 65536)
                                 : keep.Post("/api/tolvane1/equal", body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 413);
        EXPECT_EQ(Json::parse(res->body, nullptr, false)["error"]["code"], "too-large");
        const auto next = keep.Get("/api/health");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->status, 200);
    }
    // One far over every cap is refused before it is read.
    const std::string answer = rawExchange(
        server_->port(), "POST /api/tolvane1/equal HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n{");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;
    // A request line over 8 KiB is refused by the HTTP layer.
    const auto res = c.Get("/api/tolvane1/equal.txt?field=txtQ1&txtL1=" + std::string(9000, '1'));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 414);
    // And so is a header over 8 KiB.
    const auto header = c.Get("/api/health", httpc::Headers{{"X-Long", std::string(9000, 'x')}});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->status, 400);
}

// What the HTTP layer answers to requests that are malformed, ambiguous or of another
// version, and whether the connection goes on: a request behind a malformed one is
// never served.
TEST_F(Api, MalformedRequestsAreRefusedAndTheirConnectionClosed)
{
    const std::string behind = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string post = "POST /api/tolvane1/equal HTTP/1.1\r\nHost: x\r\n";
    std::string manyLines = "GET /api/health HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 100; ++i)
        manyLines += "X-Line-" + std::to_string(i) + ": 1\r\n";
    std::string bigHead = "GET /api/health HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 3; ++i)
        bigHead += "X-Big-" + std::to_string(i) + ": " + std::string(6000, 'x') + "\r\n";
    const struct {
        const char* name;
        std::string request;
        const char* status;     // the first answer's status line
        std::size_t answered;   // answers before the connection closed
        const char* header;     // a header line the first answer carries (nullptr: none)
        const char* notHeader;  // a text the answers must not hold (nullptr: none)
    } cases[] = {
        {"a method HTTP does not know", "BREW / HTTP/1.1\r\nHost: x\r\n\r\n" + behind, "HTTP/1.1 400", 1,
         "Connection: close", nullptr},
        {"two lengths", post + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}" + behind, "HTTP/1.1 400", 1, nullptr,
         nullptr},
        {"a length beside chunks",
         post + "Content-Length: 7\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n" + behind, "HTTP/1.1 400",
         1, nullptr, nullptr},
        {"a negative length", post + "Content-Length: -1\r\n\r\n" + behind, "HTTP/1.1 400", 1, nullptr, nullptr},
        {"a chunk size that is no number", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n" + behind,
         "HTTP/1.1 400", 1, nullptr, nullptr},
        {"101 header lines", manyLines + "\r\n" + behind, "HTTP/1.1 431", 1, nullptr, nullptr},
        {"a head over 16 KiB", bigHead + "\r\n" + behind, "HTTP/1.1 431", 1, nullptr, nullptr},
        {"a length over the cap with 100-continue", post + "Content-Length: 2000000\r\nExpect: 100-continue\r\n\r\n",
         "HTTP/1.1 413", 1, nullptr, "100 Continue"},
        {"another method on a known path",
         "PUT /api/health HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}" + behind, "HTTP/1.1 405", 2,
         "Allow: GET, HEAD", nullptr},
        {"an absolute-form target", "GET http://x/api/health HTTP/1.1\r\nHost: x\r\n\r\n" + behind, "HTTP/1.1 200", 2,
         nullptr, nullptr},
        {"Connection: close", "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" + behind,
         "HTTP/1.1 200", 1, "Connection: close", nullptr},
        {"HTTP/1.0", "GET /api/health HTTP/1.0\r\n\r\n" + behind, "HTTP/1.0 200", 1, nullptr, "eep-"},
        {"HTTP/1.0 asking to keep the connection",
         "GET /api/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n" + behind, "HTTP/1.0 200", 2,
         "Connection: keep-alive", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string answer = rawConversation(server_->port(), k.request);
        EXPECT_TRUE(answer.starts_with(k.status)) << answer.substr(0, 200);
        EXPECT_EQ(answers(answer), k.answered) << answer;
        if (k.header) {
            const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
            EXPECT_NE(head.find(std::string("\r\n") + k.header + "\r\n"), std::string::npos) << head;
        }
        if (k.notHeader) {
            EXPECT_EQ(answer.find(k.notHeader), std::string::npos) << answer;
        }
    }

    // A sweep asked in HTTP/1.0 comes without chunks, whole, and its end is the connection's.
    const std::string csv = "1001,1002\n80,50\n80,79.99\n";
    httpc::Client c = server_->client();
    const auto chunked = c.Post("/api/second/sweep", csv, "text/csv");
    ASSERT_TRUE(chunked);
    const std::string old = rawConversation(
        server_->port(),
        "POST /api/second/sweep HTTP/1.0\r\nContent-Length: " + std::to_string(csv.size()) + "\r\n\r\n" + csv + behind);
    EXPECT_TRUE(old.starts_with("HTTP/1.0 200")) << old;
    EXPECT_EQ(answers(old), 1u) << old;
    EXPECT_EQ(old.find("hunked"), std::string::npos) << old;
    EXPECT_EQ(old.substr(old.find("\r\n\r\n") + 4), chunked->body);
}

// A brotli stream's text; "not brotli" when it is none.
std::string unbrotlied(const std::string& data)
{
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    const auto* in = reinterpret_cast<const std::uint8_t*>(data.data());
    std::size_t left = data.size();
    BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t buffer[65536];
        std::uint8_t* next = buffer;
        std::size_t room = sizeof buffer;
        r = BrotliDecoderDecompressStream(state, &left, &in, &room, &next, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - room);
    }
    BrotliDecoderDestroyInstance(state);
    return r == BROTLI_DECODER_RESULT_SUCCESS ? out : "not brotli";
}

// A gzip stream's text; "not gzip" when it is none.
std::string gunzipped(const std::string& data)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return "not gzip";
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : "not gzip";
}

// A long answer is gzip-compressed for a client that takes gzip, and only then; the
// page's files carry an entity tag, and asking with it gets 304 without a body.
TEST_F(Api, LongAnswersAreCompressedForWhoTakesGzipAndPageFilesRevalidate)
{
    httpc::Client c = server_->client();
    const std::string profile = Json{{"inputs", inputsJson(with(kEverydayPipe, "txtL1", "2000"))}}.dump();
    const auto plain = c.Post("/api/tolvane1/profile", profile, "application/json");
    ASSERT_TRUE(plain);
    ASSERT_GT(plain->body.size(), 1024u);
    const struct {
        const char* name;
        const char* acceptEncoding;
        bool gzip;
    } cases[] = {
        {"a browser's list", "gzip, deflate, br, zstd", true},
        {"gzip in capitals with a weight", "GZIP;q=0.5", true},
        {"deflate only", "deflate", false},
        {"brotli only", "br", false},
        {"gzip refused", "gzip;q=0, deflate", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto res =
            c.Post("/api/tolvane1/profile", {{"Accept-Encoding", k.acceptEncoding}}, profile, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Encoding"), k.gzip ? "gzip" : "");
        EXPECT_EQ(k.gzip ? gunzipped(res->body) : res->body, plain->body);
    }
    // A short answer is not worth it.
    const auto health = c.Get("/api/health", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(health);
    EXPECT_FALSE(health->has_header("Content-Encoding"));

    const auto page = c.Get("/app.js");
    ASSERT_TRUE(page);
    const std::string tag = page->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    const auto zipped = c.Get("/app.js", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->get_header_value("ETag"), tag);
    EXPECT_EQ(gunzipped(zipped->body), page->body);
    // Made at gzip's best when the program was built (the stream's header says so).
    ASSERT_GT(zipped->body.size(), 8u);
    EXPECT_EQ(zipped->body[8], '\x02');
    // A browser gets the brotli form, made when the program was built.
    ASSERT_TRUE(SERVER_HAS_BROTLI)
        << "the server was built without Debian's brotli: its page files have no brotli form";
    const auto browser = c.Get("/app.js", {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->get_header_value("Content-Encoding"), "br");
    EXPECT_EQ(browser->get_header_value("ETag"), tag);
    EXPECT_EQ(browser->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(unbrotlied(browser->body), page->body);
    EXPECT_LT(browser->body.size(), zipped->body.size());
    const auto again = c.Get("/app.js", {{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    const auto changed = c.Get("/app.js", {{"If-None-Match", "\"0000000000000000\""}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
}

TEST_F(Api, EveryAnswerCarriesTheSecurityHeadersAndNoCors)
{
    httpc::Client c = server_->client();
    for (const char* target : {"/api/health", "/api/version", "/api/nothing"}) {
        SCOPED_TRACE(target);
        const auto res = c.Get(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "default-src 'self'");
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
    }
}

TEST_F(Api, OpenApiDocumentListsEveryRouteAndNothingElse)
{
    httpc::Client c = server_->client();
    const auto res = c.Get("/api/openapi.json");
    ASSERT_TRUE(res);
    const Json doc = Json::parse(res->body, nullptr, false);
    ASSERT_TRUE(doc.is_object());
    EXPECT_TRUE(doc["openapi"].get<std::string>().starts_with("3."));
    std::set<std::pair<std::string, std::string>> documented, routed;
    for (const auto& [path, item] : doc["paths"].items())
        for (const auto& [method, operation] : item.items())
            documented.emplace(method, path);
    for (const server::Route& r : server::kRoutes) {
        routed.emplace(r.method, r.path);
        // And each route answers something else than "no such route".
        const auto answer =
            r.method == "get" ? c.Get(std::string(r.path)) : c.Post(std::string(r.path), "{}", "application/json");
        ASSERT_TRUE(answer);
        EXPECT_NE(answer->status, 404) << r.path;
    }
    EXPECT_EQ(documented, routed);
}

const Inputs kEndlessPipe = with(kEverydayPipe, "txtL1", "1e9");

TEST(Deadline, PastTheLimitIs504AtOnceAndTheWorkerIsFreeAgain)
{
    ServerProcess server({"--workers", "1", "--max-seconds", "1"});
    httpc::Client c = server.client();
    // An hour of segments: only the deadline answers it, never before it is due.
    const auto start = std::chrono::steady_clock::now();
    const Json j = post(c, "/api/tolvane1/cooling", Json{{"inputs", inputsJson(kEndlessPipe)}}, 504);
    EXPECT_EQ(j["error"]["code"], "timeout");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));

    // The one worker was freed: the next calculation is answered, not queued behind
    // the stopped one until its own deadline.
    const Json everyday = post(c, "/api/tolvane1/cooling", Json{{"inputs", inputsJson(kEverydayPipe)}});
    EXPECT_TRUE(everyday["error"].is_null());

    // A sweep's window past the limit cuts the stream after the rows made before it.
    std::string query;
    for (const auto& [n, t] : kEverydayPipe)
        if (n != "txtL1")
            query += (query.empty() ? "?" : "&") + n + "=" + httpc::encodeQueryParam(t);
    const auto cut = c.Post("/api/tolvane1/sweep" + query, "mode,txtL1\ncooling,1e9\n", "text/csv");
    EXPECT_TRUE(!cut || cut->body.find("cooling,1e9") == std::string::npos);
    const Json again = post(c, "/api/tolvane1/equal", Json{{"inputs", inputsJson(kEverydayPipe)}});
    EXPECT_TRUE(again["error"].is_null());
    EXPECT_EQ(server.terminate(), 0);
}

// An exchanger click takes milliseconds of work: a tenth of one is past the limit on
// every route that runs a click, and the worker goes on serving.
TEST(Deadline, AnExchangerClickPastTheLimitIs504)
{
    ServerProcess server({"--workers", "1", "--max-seconds", "0.0001"});
    httpc::Client c = server.client();
    for (const char* path : {"/api/second/click", "/api/second/record"}) {
        SCOPED_TRACE(path);
        const Json j = post(c, path, Json{{"inputs", inputsJson(kDesignCase)}}, 504);
        EXPECT_EQ(j["error"]["code"], "timeout");
    }
    httpc::Params params(kDesignCase.begin(), kDesignCase.end());
    params.emplace("field", "1024");
    const auto text = c.Get("/api/second/click.txt", params, {});
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, 504);
    EXPECT_EQ(c.Get("/api/health")->status, 200);
    EXPECT_EQ(server.terminate(), 0);
}

TEST(Queue, BeyondTheQueueIs503WithRetryAfter)
{
    ServerProcess server({"--workers", "1", "--queue", "1", "--max-seconds", "10"});
    // The worker busy and the one place in the queue taken: the third request is refused.
    auto slow = [&] {
        httpc::Client c = server.client();
        const auto res =
            c.Post("/api/tolvane1/cooling", Json{{"inputs", inputsJson(kEndlessPipe)}}.dump(), "application/json");
        return res ? res->status : -1;
    };
    auto first = std::async(std::launch::async, slow);
    ASSERT_TRUE(waitForLoad(server, 1, 0));
    auto second = std::async(std::launch::async, slow);
    ASSERT_TRUE(waitForLoad(server, 1, 1));
    httpc::Client c = server.client();
    const auto res =
        c.Post("/api/tolvane1/equal", Json{{"inputs", inputsJson(kEverydayPipe)}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    EXPECT_EQ(Json::parse(res->body)["error"]["code"], "busy");
    // Health needs no worker.
    EXPECT_EQ(c.Get("/api/health")->status, 200);
    EXPECT_EQ(first.get(), 504);
    EXPECT_EQ(second.get(), 504);
}

TEST(Token, RequiredWhereGivenAndComparedWhole)
{
    ScratchDir dir;
    const std::string secret = "s3cret-token-0123456789";
    {
        std::ofstream(dir.path("token")) << secret << "\n";
    }
    ServerProcess server({"--token-file", dir.path("token")});
    httpc::Client c = server.client();
    const std::string body = Json{{"inputs", inputsJson(kEverydayPipe)}}.dump();
    const struct {
        const char* name;
        const char* header;  // nullptr: none
        int status;
    } cases[] = {
        {"none", nullptr, 401},
        {"wrong", "Bearer s3cret-token-0123456780", 401},
        {"a prefix", "Bearer s3cret", 401},
        {"longer", "Bearer s3cret-token-01234567890", 401},
        {"not bearer", "Basic s3cret-token-0123456789", 401},
        {"right", "Bearer s3cret-token-0123456789", 200},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        httpc::Headers headers;
        if (k.header)
            headers.emplace("Authorization", k.header);
        const auto res = c.Post("/api/tolvane1/equal", headers, body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status);
        if (k.status == 401) {
            EXPECT_EQ(Json::parse(res->body)["error"]["code"], "unauthorized");
        }
    }
    // The page and what tells nothing of a calculation are open; every calculation is not.
    const httpc::Headers bearer{{"Authorization", "Bearer " + secret}};
    std::string pipeField = "/api/tolvane1/equal.txt?field=txtQ1";
    for (const auto& [name, text] : kEverydayPipe) {
        pipeField += "&" + name + "=";
        for (const unsigned char ch : text) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", ch);
            pipeField += escaped;
        }
    }
    const struct {
        std::string path;
        int without;  // the status without the token; with it, always 200
        const char* type;
    } gets[] = {
        {"/", 200, "text/html"},
        {"/app.js", 200, "javascript"},
        {"/style.css", 200, "text/css"},
        {"/api/health", 200, "application/json"},
        {"/api/version", 200, "application/json"},
        {"/api/openapi.json", 200, "application/json"},
        {pipeField, 401, "text/plain"},
    };
    for (const auto& g : gets) {
        SCOPED_TRACE(g.path);
        const auto without = c.Get(g.path);
        const auto with = c.Get(g.path, bearer);
        ASSERT_TRUE(without && with);
        EXPECT_EQ(without->status, g.without);
        EXPECT_EQ(with->status, 200);
        EXPECT_NE(with->get_header_value("Content-Type").find(g.type), std::string::npos);
        if (g.without == 200) {
            EXPECT_EQ(without->body, with->body);
        }
    }
    const auto rootHead = c.Head("/");
    ASSERT_TRUE(rootHead);
    EXPECT_EQ(rootHead->status, 200);
    for (const char* path : {"/api/tolvane1/record", "/api/second/record", "/api/tolvane1/sweep"}) {
        SCOPED_TRACE(path);
        const auto res = c.Post(path, body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
    }
    // The log tells method, path and status, never the token nor a body.
    const std::string log = server.log();
    EXPECT_NE(log.find("token required"), std::string::npos);
    EXPECT_NE(log.find(" POST /api/tolvane1/equal 401 "), std::string::npos);
    EXPECT_NE(log.find(" POST /api/tolvane1/equal 200 "), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("保温材料"), std::string::npos);
    EXPECT_EQ(server.terminate(), 0);
}

// The token is checked on the head: a request without it is refused before a byte of
// its body is read (the client need not send it), and the scheme's case is free.
TEST(Token, CheckedOnTheHeadBeforeAnyBodyByte)
{
    ScratchDir dir;
    {
        std::ofstream(dir.path("token")) << "s3cret\n";
    }
    ServerProcess server({"--token-file", dir.path("token")});
    const std::string body = Json{{"inputs", inputsJson(kEverydayPipe)}}.dump();
    const std::string head = "POST /api/tolvane1/equal HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"60 MiB announced, none sent, no token", head + "Content-Length: 62914560\r\n\r\n", "HTTP/1.1 401"},
        {"100-continue without the token",
         head + "Content-Length: " + std::to_string(body.size()) + "\r\nExpect: 100-continue\r\n\r\n", "HTTP/1.1 401"},
        {"the scheme in lower case",
         head + "Authorization: bearer s3cret\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\n\r\n" + body,
         "HTTP/1.1 200"},
        {"the scheme in capitals",
         head + "Authorization: BEARER s3cret\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\n\r\n" + body,
         "HTTP/1.1 200"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string answer = rawConversation(server.port(), k.request);
        EXPECT_TRUE(answer.starts_with(k.status)) << answer.substr(0, 200);
        EXPECT_EQ(answers(answer), 1u);
        EXPECT_EQ(answer.find("100 Continue"), std::string::npos);
    }
    EXPECT_EQ(server.terminate(), 0);
}

// A client address holds at most its share of connections: one more is answered 503
// and closed, while another address is served.
TEST(Connections, OneTooManyFromAnAddressIs503)
{
    ServerProcess server({"--max-connections-per-client", "2"});
    std::vector<int> idle;
    for (int i = 0; i < 2; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    const std::string health = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const std::string refused = rawConversation(server.port(), health);
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 503")) << refused;
    EXPECT_NE(refused.find("Retry-After: 1"), std::string::npos);
    EXPECT_TRUE(rawConversation(server.port(), health, "127.0.0.2").starts_with("HTTP/1.1 200"));
    for (const int fd : idle)
        close(fd);
    EXPECT_EQ(server.terminate(), 0);
}

// Two thousand connections that never send a byte hold no thread: a normal client
// beside them is answered, and none of them is.
TEST(Connections, TwoThousandIdleBesideANormalClient)
{
    constexpr int kIdle = 2000;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    ASSERT_GE(files.rlim_max, rlim_t(kIdle + 200)) << "the test needs more open files than the hard limit allows";
    files.rlim_cur = files.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    ServerProcess server({"--max-connections-per-client", std::to_string(kIdle + 10)});
    std::vector<int> idle;
    for (int i = 0; i < kIdle; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << i;
        idle.push_back(fd);
    }
    httpc::Client c = server.client();
    const auto health = c.Get("/api/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const Json j = post(c, "/api/tolvane1/equal", Json{{"inputs", inputsJson(kEverydayPipe)}});
    EXPECT_TRUE(j["error"].is_null());
    std::size_t answered = 0;
    for (const int fd : idle) {
        char byte;
        if (recv(fd, &byte, 1, MSG_DONTWAIT) > 0)
            ++answered;
        close(fd);
    }
    EXPECT_EQ(answered, 0u);
    EXPECT_EQ(server.terminate(), 0);
}

// Slow clients send part of a head and never the rest; each is cut at the head's
// deadline and comes straight back. A normal client beside them is answered every
// time, and no slow one ever is.
TEST(Connections, SlowClientsReopenedAsTheyAreCutBesideANormalClient)
{
    constexpr int kSlow = 100;
    ServerProcess server({"--head-seconds", "1"});
    std::atomic<bool> stop{false};
    std::atomic<int> cuts{0}, slowAnswered{0};
    std::vector<std::thread> slow;
    for (int i = 0; i < kSlow; ++i)
        slow.emplace_back([&] {
            while (!stop) {
                const int fd = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                timeval timeout{20, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
                if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    const std::string part = "GET /api/health HTTP/1.1\r\nHost: x\r\nX-Slow: ";
                    (void)!send(fd, part.data(), part.size(), MSG_NOSIGNAL);
                    char buffer[256];
                    if (read(fd, buffer, sizeof buffer) > 0)
                        ++slowAnswered;
                    else
                        ++cuts;  // closed (or reset) unanswered: the cut
                }
                close(fd);
            }
        });
    // Normal requests until every slow client has been cut twice on the whole.
    httpc::Client c = server.client();
    int asked = 0, answered = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (cuts < 2 * kSlow && std::chrono::steady_clock::now() < giveUp) {
        ++asked;
        const auto res = asked % 2 ? c.Get("/api/health")
                                   : c.Post("/api/tolvane1/equal", Json{{"inputs", inputsJson(kEverydayPipe)}}.dump(),
                                            "application/json");
        if (res && res->status == 200 && !res->body.empty())
            ++answered;
    }
    stop = true;
    for (std::thread& t : slow)
        t.join();
    EXPECT_GE(cuts, 2 * kSlow);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(answered, asked);
    EXPECT_EQ(slowAnswered, 0);
    EXPECT_EQ(server.terminate(), 0);
}

TEST(StartUp, NonLoopbackNeedsATokenOrNoTokenAndBadOptionsAreRefused)
{
    const std::vector<std::vector<std::string>> refused = {
        {"--listen", "0.0.0.0:0"},
        {"--listen", "127.0.0.1"},
        {"--workers", "0"},
        {"--max-seconds", "0"},
        {"--token-file", "/nonexistent/token"},
        {"--no-token", "--token-file", "x"},
        {"--bogus"},
        {"--max-connections", "0"},
        {"--max-connections-per-client", "x"},
        {"--head-seconds", "-1"},
        {"--min-body-rate", "1e3"},
        {"--tls-cert", "/nonexistent/cert.pem"},
        {"--tls-cert", "/nonexistent/cert.pem", "--tls-key", "/nonexistent/key.pem"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        std::string err;
        EXPECT_EQ(runServerToEnd(args, err), 2);
        EXPECT_TRUE(err.starts_with("process-heat-server: ")) << err;
    }
    std::string err;
    EXPECT_EQ(runServerToEnd({"--help"}, err), 0);
}

// Off loopback a token would cross the network in clear text: the server still starts
// and answers, and says so in a warning line before its start line; on loopback it
// says nothing.
TEST(StartUp, ATokenInClearTextOffLoopbackIsWarnedOf)
{
    ScratchDir dir;
    {
        std::ofstream(dir.path("token")) << "s3cret-token-for-the-test\n";
    }
    for (const bool offLoopback : {false, true}) {
        SCOPED_TRACE(offLoopback ? "0.0.0.0" : "127.0.0.1");
        ServerProcess server(
            {"--listen", offLoopback ? "0.0.0.0:0" : "127.0.0.1:0", "--token-file", dir.path("token")});
        const auto health = server.client().Get("/api/health", {{"Authorization", "Bearer s3cret-token-for-the-test"}});
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
        const std::string log = server.log();
        const std::size_t warning = log.find("process-heat-server: warning: 0.0.0.0 is no loopback address");
        if (offLoopback) {
            ASSERT_NE(warning, std::string::npos) << log;
            EXPECT_LT(warning, log.find("listening on http://0.0.0.0:")) << log;
            EXPECT_NE(log.find("--tls-cert FILE --tls-key FILE"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("warning"), std::string::npos) << log;
        }
    }
}

// Every route over HTTPS with a certificate for 127.0.0.1 made now by openssl (the
// test fails without it); plain HTTP to that port gets no answer.
TEST(Tls, EveryRouteOverHttpsAndNoPlainHttp)
{
    ScratchDir dir;
    auto openssl = [&](std::vector<std::string> args) {
        const ToolRun run = runTool("/usr/bin/openssl", args);
        EXPECT_EQ(run.exitCode, 0) << "openssl makes the test's certificate: " << run.err;
        return run.exitCode == 0;
    };
    for (const std::string name : {"", "other-"})
        ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-keyout", dir.path(name + "key.pem"), "-out", dir.path(name + "cert.pem"), "-days", "2",
                             "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));

    // A key that is not the certificate's, and a certificate that is no certificate.
    for (const char* wrong : {"other-key.pem", "cert.pem"}) {
        SCOPED_TRACE(wrong);
        std::string err;
        const bool keyWrong = std::string(wrong) == "other-key.pem";
        EXPECT_EQ(runServerToEnd({"--listen", "127.0.0.1:0", "--tls-cert", dir.path(keyWrong ? "cert.pem" : "key.pem"),
                                  "--tls-key", dir.path(wrong)},
                                 err),
                  2);
        EXPECT_TRUE(err.starts_with("process-heat-server: ")) << err;
    }

    ServerProcess server({"--tls-cert", dir.path("cert.pem"), "--tls-key", dir.path("key.pem")});
    httpc::Client c = server.client();
    ASSERT_TRUE(c.set_tls(dir.path("cert.pem")));
    c.set_keep_alive(true);  // several requests on one TLS connection
    const auto page = c.Get("/", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(page) << c.error();
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Encoding"), "gzip");
    const Json j = post(c, "/api/tolvane1/equal", Json{{"inputs", inputsJson(kEverydayPipe)}});
    EXPECT_TRUE(j["error"].is_null());
    httpc::Params params(kDesignCase.begin(), kDesignCase.end());
    params.emplace("field", "1024");
    const auto text = c.Get("/api/second/click.txt", params, {});
    ASSERT_TRUE(text) << c.error();
    EXPECT_EQ(text->status, 200);
    const auto sweep = c.Post("/api/second/sweep", "1001,1002\n80,50\n80,79.99\n", "text/csv");
    ASSERT_TRUE(sweep) << c.error();
    EXPECT_EQ(sweep->status, 200);
    EXPECT_EQ(std::count(sweep->body.begin(), sweep->body.end(), '\n'), 3);
    EXPECT_EQ(c.Get("/api/nothing")->status, 404);

    // Plain HTTP to the TLS port: the handshake fails and nothing is served.
    const std::string plain = rawConversation(server.port(), "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(plain.find("HTTP/1."), std::string::npos) << plain;
    // A client that trusts another certificate does not go on.
    httpc::Client stranger = server.client();
    ASSERT_TRUE(stranger.set_tls(dir.path("other-cert.pem")));
    EXPECT_FALSE(stranger.Get("/api/health"));
    EXPECT_EQ(server.terminate(), 0);
    EXPECT_NE(server.log().find("listening on https://"), std::string::npos);
}

TEST(Cors, OnlyWithAllowOrigin)
{
    ServerProcess server({"--allow-origin", "https://office.example"});
    httpc::Client c = server.client();
    const auto res = c.Get("/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "https://office.example");
    const auto preflight = c.Options("/api/tolvane1/equal");
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
}

TEST(Drain, SigtermFinishesTheRequestInFlightAndExitsZero)
{
    ServerProcess server({"--workers", "1"});
    // About half a second of segments, on its worker before the signal comes.
    auto inFlight = std::async(std::launch::async, [&] {
        httpc::Client c = server.client();
        return c.Post("/api/tolvane1/cooling",
                      Json{{"inputs", inputsJson(with(kEverydayPipe, "txtL1", "300000"))}}.dump(), "application/json");
    });
    ASSERT_TRUE(waitForLoad(server, 1, 0));
    EXPECT_EQ(server.terminate(), 0);
    const auto res = inFlight.get();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(Json::parse(res->body)["error"].is_null());
    EXPECT_NE(server.log().find("SIGTERM"), std::string::npos);
}

// Requests pipelined behind one in flight when SIGTERM comes are answered too, the
// last of them marked Connection: close.
TEST(Drain, SigtermAnswersThePipelinedRequestsAndClosesAfterTheLast)
{
    ServerProcess server({"--workers", "1"});
    const std::string body = Json{{"inputs", inputsJson(with(kEverydayPipe, "txtL1", "300000"))}}.dump();
    const std::string pipelined =
        "POST /api/tolvane1/cooling HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body + "GET /api/version HTTP/1.1\r\nHost: x\r\n\r\n";
    auto conversation = std::async(std::launch::async, [&] { return rawConversation(server.port(), pipelined); });
    ASSERT_TRUE(waitForLoad(server, 1, 0));
    EXPECT_EQ(server.terminate(), 0);
    const std::string answer = conversation.get();
    ASSERT_EQ(answers(answer), 2u) << answer;
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200"));
    const std::size_t second = answer.find("HTTP/1.1 ", 1);
    EXPECT_EQ(answer.substr(0, second).find("Connection: close"), std::string::npos);
    EXPECT_TRUE(answer.substr(second).starts_with("HTTP/1.1 200"));
    EXPECT_NE(answer.substr(second).find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_NE(answer.find("process-heat-server"), std::string::npos);
}

}  // namespace
