#include "http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "api.h"
#include "common/record_html.h"
#include "common/version.h"
#include "guarded_server.h"
#include "routes.h"
#include "second/record.h"
#include "sweep.h"
#include "tolvane1/fields.h"
#include "tolvane1/profile.h"
#include "tolvane1/record.h"
#include "web_assets.h"

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// Cases of a sweep run as one job: the reply is written a window at a time.
constexpr std::size_t kSweepWindow = 64;
const char* const kCsv = "text/csv; charset=utf-8";

// Rows of a profile reply: a longer run is thinned evenly (the reply says the stride).
constexpr std::size_t kProfileReplyRows = std::size_t(1) << 16;

const char* const kJson = "application/json";
const char* const kHtml = "text/html; charset=utf-8";
const char* const kText = "text/plain; charset=utf-8";

Reply jsonReply(const Json& json, int status = 200) { return Reply{status, kJson, dump(json)}; }
Reply errorReply(const ApiError& e) { return jsonReply(errorJson(e), e.status); }

void send(httplib::Response& res, const Reply& reply)
{
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
}

// The request line's start, for the log line; the connection thread serves one
// request at a time.
thread_local std::optional<Clock::time_point> requestStart;
std::mutex logMutex;

void logLine(const httplib::Request& req, const httplib::Response& res)
{
    const auto now = std::chrono::system_clock::now();
    const long long ms =
        requestStart ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *requestStart).count() : 0;
    requestStart.reset();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // The path only: no query (inputs), no body, no header.
    std::string path = req.path.empty() ? "-" : req.path;
    for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    const std::string method = req.method.empty() ? "-" : req.method;
    const std::string line = std::string(when) + " " + method + " " + path + " " + std::to_string(res.status) + " " +
                             std::to_string(ms) + " ms\n";
    std::lock_guard lock(logMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

ApiError tooLarge(std::size_t cap)
{
    return ApiError{413, code::kTooLarge, "请求正文超过上限（" + std::to_string(cap >> 20) + " MiB）"};
}

server::Params paramsOf(const httplib::Request& req) { return server::Params(req.params.begin(), req.params.end()); }

// ---- the pipe calculator's work ----

tolvane1::RequestOptions stoppable(const std::atomic<bool>& cancel)
{
    tolvane1::RequestOptions options;
    options.progress = [&cancel](long long, long long) { return !cancel.load(std::memory_order_relaxed); };
    return options;
}

// The exchanger's click, stopped between grid rows once the deadline has passed.
second::Outcome runClick(const ExchangerCall& call, const std::atomic<bool>& cancel)
{
    second::Request request = call.request;
    request.options.progress = [&cancel](int, int) { return !cancel.load(std::memory_order_relaxed); };
    return second::runRequest(request).value();  // the names were checked in decoding
}

tolvane1::Outcome runPipe(const PipeCall& call, tolvane1::RequestOptions options)
{
    auto reply = tolvane1::runRequest(tolvane1::Request{call.kind, call.inputs, std::move(options)});
    return std::move(reply).value();  // the names were checked in decoding
}

Reply pipeCalculation(const PipeCall& call, const std::atomic<bool>& cancel)
{
    return Reply{200, kJson, pipeOutcomeText(runPipe(call, stoppable(cancel)))};
}

Reply pipeProfile(const PipeCall& call, const std::atomic<bool>& cancel)
{
    tolvane1::ProfileStore store(kProfileReplyRows);
    tolvane1::RequestOptions options = stoppable(cancel);
    options.segment = [&store](const tolvane1::SegmentRow& row) { store.add(row); };
    Json json = pipeOutcomeJson(runPipe(call, std::move(options)));
    Json columns = Json::array();
    for (const tolvane1::ProfileColumn& c : tolvane1::kProfileColumns)
        columns.push_back(tolvane1::profileHeading(c));
    Json rows = Json::array();
    for (std::size_t i = 0; i < store.size(); ++i) {
        Json row = Json::array();
        for (const std::string& cell : tolvane1::profileCells(store.at(i)))
            row.push_back(cell);
        rows.push_back(std::move(row));
    }
    json["columns"] = std::move(columns);
    json["rows"] = std::move(rows);
    json["segments"] = store.segments();
    json["stride"] = store.stride();
    return jsonReply(json);
}

// The sizing and the calculation at its answer, as the batch tool runs them.
struct SizingRun {
    tolvane1::SizingRequest request;
    tolvane1::SizingResult result;
    std::optional<std::string> answer;
    tolvane1::Outcome outcome;
};

SizingRun runPipeSizing(const PipeCall& call, const std::atomic<bool>& cancel, tolvane1::RequestOptions options)
{
    SizingRun run;
    run.request = pipeSizingRequest(call);
    // One worker, one thread: the pool bounds the server's load.
    auto ran = tolvane1::runSizing(run.request, tolvane1::SizingControl{1, &cancel, {}});
    if (ran)
        run.result = std::move(ran).value();
    if (run.result.answer && !cancel.load()) {
        run.answer = run.result.points[*run.result.answer].thickness;
        PipeCall at = call;
        at.inputs.emplace_back(run.request.layer, *run.answer);
        run.outcome = runPipe(at, std::move(options));
    }
    return run;
}

Reply pipeSizing(const PipeCall& call, const std::atomic<bool>& cancel)
{
    const SizingRun run = runPipeSizing(call, cancel, stoppable(cancel));
    Json json = pipeOutcomeJson(run.outcome);
    json["layer_text"] = run.answer ? Json(*run.answer) : Json(nullptr);
    if (!run.answer)
        json["error"] = Json{{"kind", "no-thickness"}, {"message", tolvane1::noThicknessMessage(run.request)}};
    Json curve = Json::array();
    for (const tolvane1::SizingPoint& p : run.result.points) {
        const bool number = !p.fault && std::isfinite(p.value) &&
                            tolvane1::criterionWritten(run.request.calculation, run.request.criterion);
        curve.push_back(Json::array({p.thickness, number ? Json(p.value) : Json(nullptr)}));
    }
    json["curve"] = std::move(curve);
    addEconomicJson(json, run.request, run.result);
    return jsonReply(json);
}

Reply pipeRecord(const PipeCall& call, const std::atomic<bool>& cancel)
{
    tolvane1::RecordData record;
    record.calculation = call.kind;
    record.recordFields = call.recordFields;
    record.date = common::record::localDateText();
    // The store keeps the batch tool's capacity, so that the record's rows are its rows.
    tolvane1::ProfileStore profile;
    tolvane1::RequestOptions options = stoppable(cancel);
    options.details = &record.details;
    if (call.kind == tolvane1::CalculationKind::CoolingPipe)
        options.segment = [&profile](const tolvane1::SegmentRow& row) { profile.add(row); };
    SizingRun sizing;
    if (call.sizing) {
        sizing = runPipeSizing(call, cancel, options);
        record.inputs = pipeInputs(call);
        record.sizing = &sizing.request;
        record.sizingResult = &sizing.result;
        if (sizing.answer) {
            *tolvane1::inputText(record.inputs, sizing.request.layer) = *sizing.answer;
            record.outcome = sizing.outcome;
            if (call.kind == tolvane1::CalculationKind::CoolingPipe)
                record.profile = &profile;
        }
    } else {
        record.inputs = pipeInputs(call);
        record.outcome = runPipe(call, options);
        record.profile = call.kind == tolvane1::CalculationKind::CoolingPipe ? &profile : nullptr;
    }
    return Reply{200, kHtml, tolvane1::buildRecord(record)};
}

// The one field's text; 422 with the fault when the calculation stopped before it.
template <class Outcome, class Field>
Reply fieldText(const Outcome& outcome, const Field& field, std::optional<std::string> fault)
{
    if (const auto text = writtenText(outcome, field))
        return Reply{200, kText, *text};
    if (fault)
        return Reply{422, kText, *fault};
    return Reply{200, kText, ""};
}

}  // namespace

bool sameToken(std::string_view a, std::string_view b)
{
    // Every byte of the longer text is looked at, whatever the first difference.
    const std::size_t n = std::max(a.size(), b.size());
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

HttpServer::HttpServer(const Options& options, std::optional<std::string> token)
    : options_(options), token_(std::move(token)), http_(std::make_unique<GuardedServer>())
{
    const unsigned workers = options_.workers;
    pool_ = std::make_unique<WorkerPool>(workers, options_.queue.value_or(4 * workers));
    routes();
}

HttpServer::~HttpServer() = default;

// What a browser must load before it can ask for the token, and what tells nothing of a
// calculation: the web page and its files, the health, the version and the API document.
static bool openToAll(const httplib::Request& req)
{
    if (req.method != "GET" && req.method != "HEAD")
        return false;
    if (req.path == "/" || req.path == "/api/health" || req.path == "/api/version" || req.path == "/api/openapi.json")
        return true;
    for (const WebAsset& asset : webAssets())
        if (req.path == asset.path)
            return true;
    return false;
}

bool HttpServer::authorised(const httplib::Request& req) const
{
    if (!token_ || openToAll(req))
        return true;
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (!header.starts_with(kBearer))
        return false;
    return sameToken(std::string_view(header).substr(kBearer.size()), *token_);
}

bool HttpServer::refused(const httplib::Request& req, httplib::Response& res) const
{
    if (authorised(req))
        return false;
    res.set_header("WWW-Authenticate", "Bearer");
    send(res, errorReply(ApiError{401, code::kUnauthorized, "缺少或错误的访问令牌（Authorization: Bearer …）"}));
    return true;
}

bool HttpServer::readBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                          std::size_t cap, std::string& body) const
{
    // A length past every cap is refused unread (the connection then ends).
    if (req.has_header("Content-Length") &&
        std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > kSweepBodyCap) {
        res.set_header("Connection", "close");
        send(res, errorReply(tooLarge(cap)));
        return false;
    }
    std::size_t length = 0;
    GuardedServer::bodyStarts();
    const bool read = reader([&](const char* data, std::size_t n) {
        length += n;
        if (length <= cap)
            body.append(data, n);
        return length <= kSweepBodyCap;
    });
    GuardedServer::bodyRead();
    if (refused(req, res))
        return false;
    if (length > cap) {
        send(res, errorReply(tooLarge(cap)));
        return false;
    }
    if (!read) {
        send(res, errorReply(ApiError{400, code::kBadRequest, "请求正文不完整"}));
        return false;
    }
    return true;
}

bool HttpServer::runWindow(const std::shared_ptr<Sweep>& sweep, std::string& rows)
{
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.maxSeconds));
    auto made = std::make_shared<std::string>();
    auto job = std::make_shared<Job>(
        [sweep, made](const std::atomic<bool>& cancel) { *made = sweep->nextRows(kSweepWindow, cancel); });
    // Mid-stream the status is sent already: a full queue is waited out, within the deadline.
    while (!pool_->submit(job)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!job->waitUntil(deadline)) {
        job->cancel();
        return false;
    }
    rows = std::move(*made);
    return true;
}

void HttpServer::calculate(httplib::Response& res, Work work)
{
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.maxSeconds));
    auto reply = std::make_shared<Reply>();
    auto job = std::make_shared<Job>([reply, work = std::move(work)](const std::atomic<bool>& cancel) {
        try {
            *reply = work(cancel);
        } catch (const std::exception&) {
            *reply = errorReply(ApiError{500, code::kInternal, "服务器内部错误"});
        }
    });
    if (!pool_->submit(job)) {
        res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
        send(res, errorReply(ApiError{503, code::kBusy, "服务器忙，请稍后再试"}));
        return;
    }
    if (!job->waitUntil(deadline)) {
        job->cancel();  // the calculation sees it at its next progress call
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", options_.maxSeconds);
        send(res, errorReply(ApiError{504, code::kTimeout, std::string("计算超过时限（") + limit + " 秒），已停止"}));
        return;
    }
    send(res, *reply);
}

void HttpServer::routes()
{
    httplib::Server& s = *http_;
    s.new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
    s.set_read_timeout(kReadTimeoutSeconds, 0);
    s.set_write_timeout(kWriteTimeoutSeconds, 0);
    s.set_keep_alive_timeout(kKeepAliveSeconds);
    s.set_keep_alive_max_count(kKeepAliveRequests);
    s.set_payload_max_length(kSweepBodyCap);
    s.set_tcp_nodelay(true);

    httplib::Headers headers{{"Content-Security-Policy", "default-src 'self'"}, {"X-Content-Type-Options", "nosniff"}};
    if (!options_.allowOrigin.empty()) {
        headers.emplace("Access-Control-Allow-Origin", options_.allowOrigin);
        headers.emplace("Vary", "Origin");
    }
    s.set_default_headers(headers);

    // A request without a body may be refused at once; one with a body is read (within
    // its cap) before it is answered, so that the connection stays in step.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        requestStart = Clock::now();
        GuardedServer::headRead();
        const bool body = req.has_header("Transfer-Encoding") ||
                          (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
        if (req.method == "OPTIONS" || body)
            return httplib::Server::HandlerResponse::Unhandled;
        return refused(req, res) ? httplib::Server::HandlerResponse::Handled
                                 : httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_logger(logLine);
    // Errors of the HTTP layer (no route, a body over the cap, a malformed request)
    // get the API's JSON body too.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const char* c = res.status == 404 ? code::kNotFound : res.status == 413 ? code::kTooLarge : code::kBadRequest;
        const char* message = res.status == 404   ? "没有这个地址"
                              : res.status == 413 ? "请求正文超过上限"
                                                  : "请求无法处理";
        send(res, errorReply(ApiError{res.status, c, message}));
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(res, errorReply(ApiError{500, code::kInternal, "服务器内部错误"}));
    });

    if (!options_.allowOrigin.empty())
        s.Options("/api/.*", [](const httplib::Request&, httplib::Response& res) {
            res.status = 204;
            res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
            res.set_header("Access-Control-Max-Age", "600");
        });

    // The web page, built in: GET / is its index.html.
    for (const WebAsset& asset : webAssets()) {
        auto serve = [asset](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-cache");
            res.set_content(asset.body.data(), asset.body.size(), std::string(asset.contentType).c_str());
        };
        s.Get(std::string(asset.pattern), serve);
        if (asset.path == "/index.html")
            s.Get("/", serve);
    }

    s.Get("/api/health", [this](const httplib::Request&, httplib::Response& res) {
        const WorkerPool::Load load = pool_->load();
        send(res, jsonReply(Json{{"status", "ok"}, {"running", load.running}, {"queued", load.queued}}));
    });
    s.Get("/api/version", [](const httplib::Request&, httplib::Response& res) {
        send(res, jsonReply(Json{{"name", "process-heat-server"}, {"version", common::kVersion}}));
    });
    s.Get("/api/openapi.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(openApiDocument()), kJson);
    });

    // A POST whose body decodes into a call, run on a worker. The body is read to its
    // end whatever its length (up to the payload cap), but kept only within its cap.
    auto post = [this](const char* path, auto decode, auto work) {
        http_->Post(path, [this, decode, work](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
            std::string body;
            if (!readBody(req, res, reader, kCalculationBodyCap, body))
                return;
            auto decoded = decode(body);
            if (!decoded)
                return send(res, errorReply(decoded.error()));
            calculate(res, [call = std::move(decoded).value(), work](const std::atomic<bool>& cancel) {
                return work(call, cancel);
            });
        });
    };
    using tolvane1::CalculationKind;
    post(
        "/api/tolvane1/equal",
        [](std::string_view b) { return decodePipeCalculation(b, CalculationKind::EqualTemperature); },
        pipeCalculation);
    post(
        "/api/tolvane1/cooling",
        [](std::string_view b) { return decodePipeCalculation(b, CalculationKind::CoolingPipe); }, pipeCalculation);
    post(
        "/api/tolvane1/profile",
        [](std::string_view b) { return decodePipeCalculation(b, CalculationKind::CoolingPipe); }, pipeProfile);
    post("/api/tolvane1/size", decodePipeSizing, pipeSizing);
    post("/api/tolvane1/record", decodePipeRecord, pipeRecord);
    post("/api/second/click", decodeExchangerClick, [](const ExchangerCall& call, const std::atomic<bool>& cancel) {
        return jsonReply(exchangerOutcomeJson(runClick(call, cancel)));
    });
    post("/api/second/record", decodeExchangerRecord, [](const ExchangerCall& call, const std::atomic<bool>& cancel) {
        const second::Outcome outcome = runClick(call, cancel);
        second::RecordContext context;
        context.fields = call.recordFields;
        return Reply{200, kHtml, second::recordHtml(outcome, common::record::localDateText(), context)};
    });

    // A sweep: the body checked whole, then the result streamed a window of cases at a
    // time, each window a job of the pool within the deadline. A window that cannot
    // finish in time cuts the stream (the client sees an incomplete answer).
    auto sweepRoute = [this](const char* path, Program program) {
        http_->Post(path, [this, program](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
            std::string body;
            if (!readBody(req, res, reader, kSweepBodyCap, body))
                return;
            auto checked = Sweep::check(program, std::move(body), queryPairs(req.target));
            if (const auto* e = std::get_if<ApiError>(&checked))
                return send(res, errorReply(*e));
            std::shared_ptr<Sweep> sweep = std::move(std::get<std::unique_ptr<Sweep>>(checked));
            auto headerSent = std::make_shared<bool>(false);
            res.set_chunked_content_provider(kCsv, [this, sweep, headerSent](std::size_t, httplib::DataSink& sink) {
                if (!*headerSent) {
                    *headerSent = true;
                    const std::string header = sweep->headerLine();
                    return sink.write(header.data(), header.size());
                }
                std::string rows;
                if (!sweep->done() && !runWindow(sweep, rows))
                    return false;
                if (!rows.empty() && !sink.write(rows.data(), rows.size()))
                    return false;
                if (sweep->done())
                    sink.done();
                return true;
            });
        });
    };
    sweepRoute("/api/tolvane1/sweep", Program::Pipe);
    sweepRoute("/api/second/sweep", Program::Exchanger);

    // A GET whose query decodes into a call; the answer is one field's text.
    auto getText = [this](const char* path, auto decode, auto work) {
        http_->Get(path, [this, decode, work](const httplib::Request& req, httplib::Response& res) {
            if (refused(req, res))
                return;
            auto decoded = decode(paramsOf(req));
            if (!decoded)
                return send(res, errorReply(decoded.error()));
            calculate(res, [call = std::move(decoded).value(), work](const std::atomic<bool>& cancel) {
                return work(call, cancel);
            });
        });
    };
    auto pipeField = [](const PipeCall& call, const std::atomic<bool>& cancel) {
        const tolvane1::Outcome o = runPipe(call, stoppable(cancel));
        return fieldText(o, call.field, o.fault ? std::optional(faultLine(*o.fault)) : std::nullopt);
    };
    getText(
        "/api/tolvane1/equal.txt",
        [](const Params& p) { return decodePipeQuery(p, CalculationKind::EqualTemperature); }, pipeField);
    getText(
        "/api/tolvane1/cooling.txt", [](const Params& p) { return decodePipeQuery(p, CalculationKind::CoolingPipe); },
        pipeField);
    getText("/api/second/click.txt", decodeExchangerQuery,
            [](const ExchangerCall& call, const std::atomic<bool>& cancel) {
                const second::Outcome o = runClick(call, cancel);
                return fieldText(o, std::stoi(call.field), std::nullopt);
            });
}

int HttpServer::bind()
{
    const int port = options_.port == 0 ? http_->bind_to_any_port(options_.host)
                                        : (http_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port >= 0 && !static_cast<GuardedServer&>(*http_).widenBacklog())
        return -1;
    return port;
}

bool HttpServer::listen() { return http_->listen_after_bind(); }

void HttpServer::stop() { http_->stop(); }

}  // namespace server
