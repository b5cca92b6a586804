#include "http_server.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "api.h"
#include "common/record_document.h"
#include "common/record_html.h"
#include "common/version.h"
#include "routes.h"
#include "second/record.h"
#include "sweep.h"
#include "tolvane1/fields.h"
#include "tolvane1/profile.h"
#include "tolvane1/record.h"
#include "web_assets.h"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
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

ApiError tooLarge(std::size_t cap)
{
    return ApiError{413, code::kTooLarge, "请求正文超过上限（" + std::to_string(cap >> 20) + " MiB）"};
}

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
    common::record::Document document = tolvane1::recordDocument(record);
    if (call.computedAt)
        document.markEarlierCalculation(*call.computedAt);
    return Reply{200, kHtml, common::record::renderHtml(document)};
}

// The one field's text; 422 with the reason when the calculation ended without writing
// it, or left it empty (as a click without a solution clears its results).
template <class Outcome, class Field>
Reply fieldText(const Outcome& outcome, const Field& field, const std::function<std::string()>& reason)
{
    if (const auto text = writtenText(outcome, field); text && !text->empty())
        return Reply{200, kText, *text};
    return Reply{422, kText, reason()};
}

// A request body kept within its route's cap: the bytes past it are counted and
// dropped, so that a body a little too long is still read to its end and the
// connection stays in step with the client.
struct CappedBody {
    struct value_type {
        std::string text;
        std::size_t length = 0;  // every byte received, kept or not
        std::size_t cap = 0;
    };

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type& body) : body_(body)
        {
        }
        void init(const boost::optional<std::uint64_t>& length, beast::error_code& ec)
        {
            ec = {};
            if (length && *length <= body_.cap)
                body_.text.reserve(static_cast<std::size_t>(*length));
        }
        template <class Buffers>
        std::size_t put(const Buffers& buffers, beast::error_code& ec)
        {
            ec = {};
            std::size_t n = 0;
            for (const asio::const_buffer b : beast::buffers_range_ref(buffers)) {
                const std::size_t room = body_.length < body_.cap ? body_.cap - body_.length : 0;
                body_.text.append(static_cast<const char*>(b.data()), std::min(room, b.size()));
                body_.length += b.size();
                n += b.size();
            }
            return n;
        }
        void finish(beast::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };
};

using Request = http::request<CappedBody>;
using RequestParser = http::request_parser<CappedBody>;

// What a route does with a request.
enum class Kind { Page, Health, Version, OpenApi, Calculation, Sweep, FieldText };

struct Handler {
    Kind kind = Kind::Page;
    const WebAsset* asset = nullptr;  // Page
    std::function<common::Result<std::function<Reply(const std::atomic<bool>&)>, ApiError>(std::string_view)>
        decodeBody;  // Calculation
    std::function<common::Result<std::function<Reply(const std::atomic<bool>&)>, ApiError>(const Params&)>
        decodeQuery;                  // FieldText
    Program program = Program::Pipe;  // Sweep

    bool post() const { return kind == Kind::Calculation || kind == Kind::Sweep; }
    std::size_t bodyCap() const
    {
        return kind == Kind::Sweep ? kSweepBodyCap : kind == Kind::Calculation ? kCalculationBodyCap : 0;
    }
    // What a browser must load before it can ask for the token, and what tells nothing
    // of a calculation: the web page and its files, the health, the version and the
    // API document.
    bool openToAll() const
    {
        return kind == Kind::Page || kind == Kind::Health || kind == Kind::Version || kind == Kind::OpenApi;
    }
};

Clock::duration seconds(double s)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

Handler handlerOf(Kind kind)
{
    Handler h;
    h.kind = kind;
    return h;
}

Handler pageHandler(const WebAsset& asset)
{
    Handler h;
    h.asset = &asset;
    return h;
}

// Answers longer than this are worth compressing; at a fast level, so that the
// compression never costs more time than the bytes it saves.
constexpr std::size_t kCompressAbove = 1024;
constexpr int kDynamicGzipLevel = 1;

// `text` as a gzip stream at the fast level of answers made on demand; nothing when
// zlib fails.
std::optional<std::string> compressed(std::string_view text)
{
    z_stream z{};
    if (deflateInit2(&z, kDynamicGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// Whether an Accept-Encoding value takes `coding` (gzip: also x-gzip and *; a
// deflate-only client gets none).
bool acceptsCoding(std::string_view value, std::string_view coding)
{
    const bool gzip = coding == "gzip";
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        std::string_view item = value.substr(0, comma);
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        std::string_view named = item.substr(0, semicolon);
        while (!named.empty() && (named.front() == ' ' || named.front() == '\t'))
            named.remove_prefix(1);
        while (!named.empty() && (named.back() == ' ' || named.back() == '\t'))
            named.remove_suffix(1);
        if (!beast::iequals(named, coding) && !(gzip && (beast::iequals(named, "x-gzip") || named == "*")))
            continue;
        // "q=0" (in any spelling of zero) refuses it.
        if (semicolon != std::string_view::npos) {
            std::string_view q = item.substr(semicolon + 1);
            while (!q.empty() && q.front() == ' ')
                q.remove_prefix(1);
            if (q.size() >= 3 && (q[0] == 'q' || q[0] == 'Q') && q[1] == '=' &&
                q.substr(2).find_first_not_of("0. ") == std::string_view::npos)
                continue;
        }
        return true;
    }
    return false;
}

// A page file's entity tag: its bytes' FNV-1a hash.
std::string entityTag(std::string_view body)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
    return text;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The log line of a request: when, method, path (no query: it holds inputs), status
// and milliseconds; never a header or a body.
std::string logLine(std::string_view method, std::string_view path, int status, Clock::time_point start)
{
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string p = path.empty() ? "-" : std::string(path);
    for (char& c : p)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return std::string(when) + " " + (method.empty() ? "-" : std::string(method)) + " " + p + " " +
           std::to_string(status) + " " + std::to_string(ms) + " ms\n";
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

// ---- the server: the listening socket, the connections, the I/O threads ----

class Connection;

struct HttpServer::Impl {
    Impl(const Options& o, std::optional<std::string> t);

    Options options;
    std::optional<std::string> token;
    std::map<std::string, Handler, std::less<>> routes;
    // The page's files: their entity tags, made once (their compressed forms were
    // made when the program was built).
    struct PageForms {
        std::string tag;
    };
    std::map<const WebAsset*, PageForms> pageForms;
    std::optional<ssl::context> tls;  // set: every connection is HTTPS

    // Before io: a connection that io's end destroys still leaves the registry.
    std::mutex mutex;  // guards what follows
    bool draining = false;
    bool ended = false;  // io ran out: nothing is posted to it any more
    std::map<Connection*, std::weak_ptr<Connection>> connections;
    std::map<std::string, std::size_t, std::less<>> perClient;

    const unsigned ioThreads = ioThreadsFor(std::thread::hardware_concurrency());
    asio::io_context io{static_cast<int>(ioThreads)};
    tcp::acceptor acceptor{io};

    // The log: lines gathered while the I/O thread answers, written together once it
    // has answered what was ready (one write for many answers under load, at once
    // when there is one).
    std::mutex logMutex;
    std::string logPending;
    void log(std::string line);
    void flushLog();
    asio::steady_timer drainTimer{io};
    std::unique_ptr<WorkerPool> pool;  // after io: destroyed first, its jobs may post to io

    void accept();
    // A connection registered; false when one too many (it is then answered 503).
    bool enter(Connection* c, std::weak_ptr<Connection> weak, const std::string& client);
    void leave(Connection* c, const std::string& client);
    void drain();
    bool isDraining()
    {
        std::lock_guard lock(mutex);
        return draining;
    }
    bool authorised(const Handler& route, const Request& req) const;
    void addRoutes();
};

// A connection's byte stream: plain TCP, or TLS over it. Beast reads and writes it as
// any stream; the deadlines and the socket are the TCP stream's either way.
class ByteStream {
public:
    using executor_type = beast::tcp_stream::executor_type;

    ByteStream(tcp::socket socket, ssl::context* tls)
    {
        if (tls)
            tls_.emplace(std::move(socket), *tls);
        else
            plain_.emplace(std::move(socket));
    }

    beast::tcp_stream& transport() { return tls_ ? tls_->next_layer() : *plain_; }
    bool isTls() const { return tls_.has_value(); }
    executor_type get_executor() { return transport().get_executor(); }

    template <class Buffers, class Handler>
    auto async_read_some(const Buffers& buffers, Handler&& handler)
    {
        if (tls_)
            return tls_->async_read_some(buffers, std::forward<Handler>(handler));
        return plain_->async_read_some(buffers, std::forward<Handler>(handler));
    }
    template <class Buffers, class Handler>
    auto async_write_some(const Buffers& buffers, Handler&& handler)
    {
        if (tls_)
            return tls_->async_write_some(buffers, std::forward<Handler>(handler));
        return plain_->async_write_some(buffers, std::forward<Handler>(handler));
    }
    template <class Handler>
    void async_handshake(Handler&& handler)
    {
        tls_->async_handshake(ssl::stream_base::server, std::forward<Handler>(handler));
    }
    template <class Handler>
    void async_shutdown(Handler&& handler)
    {
        tls_->async_shutdown(std::forward<Handler>(handler));
    }

private:
    std::optional<beast::tcp_stream> plain_;
    std::optional<beast::ssl_stream<beast::tcp_stream>> tls_;
};

// One client connection: requests read one after the other (pipelined ones wait in
// the buffer), each answered before the next is read. The calculation runs on the
// worker pool; the connection holds no thread while it waits, reads or writes.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(HttpServer::Impl& server, tcp::socket socket)
        : server_(server),
          stream_(std::move(socket), server.tls ? &*server.tls : nullptr),
          deadline_(stream_.get_executor())
    {
        beast::error_code ec;
        const tcp::endpoint peer = socket_().remote_endpoint(ec);
        client_ = ec ? std::string("?") : peer.address().to_string();
        socket_().set_option(tcp::no_delay(true), ec);
    }
    ~Connection()
    {
        if (entered_)
            server_.leave(this, client_);
    }

    void start()
    {
        entered_ = server_.enter(this, weak_from_this(), client_);
        if (!entered_) {
            // One connection too many: answered at once, not read.
            start_ = Clock::now();
            closing_ = true;
            if (!stream_.isTls())
                return send(busy(), {{"Retry-After", std::to_string(kRetryAfterSeconds)}});
        }
        if (!stream_.isTls())
            return awaitRequest(seconds(server_.options.headSeconds));
        // The handshake within the head's deadline; a client that does not speak TLS
        // (plain HTTP to this port) fails it and is closed unanswered.
        stream_.transport().expires_after(seconds(server_.options.headSeconds));
        stream_.async_handshake([self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->close();
            if (!self->entered_) {
                self->start_ = Clock::now();
                return self->send(self->busy(), {{"Retry-After", std::to_string(kRetryAfterSeconds)}});
            }
            self->awaitRequest(seconds(self->server_.options.headSeconds));
        });
    }

    auto executor() { return stream_.get_executor(); }

    // The server drains: an idle connection ends now, a busy one after its answers.
    void drain()
    {
        if (idle_)
            socket_().cancel();
    }

private:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    tcp::socket& socket_() { return stream_.transport().socket(); }

    // Waits up to `idle` for the next request's first byte, unless it is here already.
    void awaitRequest(Clock::duration idle)
    {
        if (buffer_.size() > 0)
            return readHead();
        if (server_.isDraining())
            return close();
        idle_ = true;
        stream_.transport().expires_after(idle);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->idle_ = false;
                                    if (ec)
                                        return self->close();
                                    self->buffer_.commit(n);
                                    self->readHead();
                                });
    }

    void readHead()
    {
        parser_.emplace();
        parser_->header_limit(kRequestHeadCap);
        parser_->body_limit(kSweepBodyCap);
        stream_.transport().expires_after(seconds(server_.options.headSeconds));
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec)
    {
        start_ = Clock::now();
        method_.clear();
        path_.clear();
        closing_ = false;
        acceptsGzip_ = false;
        acceptsBrotli_ = false;
        version_ = 11;
        if (ec == http::error::header_limit)
            return refuse(ApiError{431, code::kBadRequest, "请求头过长"});
        if (ec == http::error::body_limit)
            return refuse(tooLarge(kSweepBodyCap));
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset)
            return close();
        if (ec)
            return refuse(ApiError{400, code::kBadRequest, "请求无法处理"});

        const Request& req = parser_->get();
        version_ = req.version();
        method_ = std::string(req.method_string());
        std::string_view target = req.target();
        // An absolute-form target names this server: its path is what counts.
        if (target.size() > 8 &&
            (equalNoCase(target.substr(0, 7), "http://") || equalNoCase(target.substr(0, 8), "https://"))) {
            const std::size_t slash = target.find('/', target.find("//") + 2);
            target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
        target_ = std::string(target);
        path_ = target_.substr(0, target_.find('?'));
        if (target_.size() > kRequestLineCap)
            return refuse(ApiError{414, code::kBadRequest, "请求无法处理"});
        std::size_t lines = 0, lengths = 0;
        for (const auto& field : req) {
            ++lines;
            if (field.value().size() + field.name_string().size() > kRequestLineCap)
                return refuse(ApiError{400, code::kBadRequest, "请求无法处理"});
            if (field.name() == http::field::content_length)
                ++lengths;
        }
        if (lines > kRequestHeaderLines)
            return refuse(ApiError{431, code::kBadRequest, "请求头过长"});
        // One length, given once, and never beside chunks: a request that two readers
        // could split differently is not served.
        if (lengths > 1 || (lengths == 1 && req.count(http::field::transfer_encoding) > 0))
            return refuse(ApiError{400, code::kBadRequest, "请求无法处理"});

        // A method HTTP does not know is no request of ours, nor is what follows it.
        if (req.method() == http::verb::unknown)
            return refuse(ApiError{400, code::kBadRequest, "请求无法处理"});
        keepAlive_ = req.keep_alive();
        acceptsGzip_ = acceptsCoding(req[http::field::accept_encoding], "gzip");
        acceptsBrotli_ = acceptsCoding(req[http::field::accept_encoding], "br");
        const auto found = server_.routes.find(path_);
        route_ = found == server_.routes.end() ? nullptr : &found->second;
        const auto verb = req.method();
        const bool body = !parser_->is_done();

        if (verb == http::verb::options && !server_.options.allowOrigin.empty() && path_.starts_with("/api/"))
            return readBody(0, [self = shared_from_this()] {
                self->send(Reply{204, "", ""}, {{"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                                                {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                                                {"Access-Control-Max-Age", "600"}});
            });
        if (!route_)
            return readBody(0, [self = shared_from_this()] {
                self->send(errorReply(ApiError{404, code::kNotFound, "没有这个地址"}));
            });
        const bool allowed =
            route_->post() ? verb == http::verb::post : verb == http::verb::get || verb == http::verb::head;
        if (!allowed)
            return readBody(0, [self = shared_from_this()] {
                const std::string allow = self->route_->post() ? "POST" : "GET, HEAD";
                self->send(errorReply(ApiError{405, code::kBadRequest, "这个地址不接受这个方法"}), {{"Allow", allow}});
            });
        // The token is looked at on the head: no byte of the body is read without it.
        if (!server_.authorised(*route_, req)) {
            closing_ = body;
            return send(
                errorReply(ApiError{401, code::kUnauthorized, "缺少或错误的访问令牌（Authorization: Bearer …）"}),
                {{"WWW-Authenticate", "Bearer"}});
        }
        if (!route_->post())
            return readBody(0, [self = shared_from_this()] { self->answer(); });
        const std::size_t cap = route_->bodyCap();
        const bool expects = beast::iequals(req[http::field::expect], "100-continue");
        if (expects && parser_->content_length() && *parser_->content_length() > cap) {
            closing_ = true;
            return send(errorReply(tooLarge(cap)));
        }
        readBody(
            cap,
            [self = shared_from_this(), cap] {
                if (self->parser_->get().body().length > cap)
                    return self->send(errorReply(tooLarge(cap)));
                self->answer();
            },
            expects);
    }

    // Reads the body (when there is one) within `cap`, then `then`.
    void readBody(std::size_t cap, std::function<void()> then, bool sayContinue = false)
    {
        if (parser_->is_done())
            return then();
        parser_->get().body().cap = cap;
        auto read = [self = shared_from_this(), then = std::move(then)] {
            self->bodyStart_ = Clock::now();
            self->stream_.transport().expires_after(seconds(self->server_.options.bodySeconds));
            self->readBodyPart(then);
        };
        if (!sayContinue)
            return read();
        auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
        stream_.transport().expires_after(seconds(server_.options.bodySeconds));
        http::async_write(stream_, *proceed,
                          [self = shared_from_this(), proceed, read](beast::error_code ec, std::size_t) {
                              if (ec)
                                  return self->close();
                              read();
                          });
    }

    // The body a part at a time, within the body deadline; a body that falls below the
    // minimum rate once under way ends the connection.
    void readBodyPart(std::function<void()> then)
    {
        http::async_read_some(
            stream_, buffer_, *parser_, [self = shared_from_this(), then](beast::error_code ec, std::size_t) {
                if (ec == http::error::body_limit)
                    return self->refuse(tooLarge(self->route_ ? self->route_->bodyCap() : kSweepBodyCap));
                if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
                    ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
                    return self->close();
                if (ec)
                    return self->refuse(ApiError{400, code::kBadRequest, "请求正文不完整"});
                if (self->parser_->is_done())
                    return then();
                const double elapsed = std::chrono::duration<double>(Clock::now() - self->bodyStart_).count();
                const double received = static_cast<double>(self->parser_->get().body().length);
                if (elapsed > kBodyRateGraceSeconds && received < self->server_.options.minBodyRate * elapsed)
                    return self->close();
                self->readBodyPart(then);
            });
    }

    // A malformed or refused request: answered, and the connection closed.
    void refuse(const ApiError& e)
    {
        closing_ = true;
        send(errorReply(e));
    }

    Reply busy() const { return errorReply(ApiError{503, code::kBusy, "服务器忙，请稍后再试"}); }

    void answer()
    {
        const Handler& r = *route_;
        switch (r.kind) {
        case Kind::Page: {
            const HttpServer::Impl::PageForms& forms = server_.pageForms.at(r.asset);
            const Headers headers = {{"Cache-Control", "no-cache"}, {"ETag", forms.tag}};
            const std::string_view asked = parser_->get()[http::field::if_none_match];
            if (asked == "*" || asked.find(forms.tag) != std::string_view::npos)
                return send(Reply{304, "", ""}, headers);
            return send(Reply{200, std::string(r.asset->contentType), std::string(r.asset->body)}, headers, r.asset);
        }
        case Kind::Health: {
            const WorkerPool::Load load = server_.pool->load();
            return send(jsonReply(Json{{"status", "ok"}, {"running", load.running}, {"queued", load.queued}}));
        }
        case Kind::Version:
            return send(jsonReply(Json{{"name", "process-heat-server"}, {"version", common::kVersion}}));
        case Kind::OpenApi: return send(Reply{200, kJson, std::string(openApiDocument())});
        case Kind::Calculation:
            // The body is read on the worker too: a large one holds no I/O thread.
            return calculate([&decode = r.decodeBody,
                              body = std::move(parser_->get().body().text)](const std::atomic<bool>& cancel) -> Reply {
                auto decoded = decode(body);
                if (!decoded)
                    return errorReply(decoded.error());
                return decoded.value()(cancel);
            });
        case Kind::FieldText: {
            auto decoded = r.decodeQuery(queryPairs(target_));
            if (!decoded)
                return send(errorReply(decoded.error()));
            return calculate(std::move(decoded).value());
        }
        case Kind::Sweep: {
            auto checked = Sweep::check(r.program, std::move(parser_->get().body().text), queryPairs(target_));
            if (const auto* e = std::get_if<ApiError>(&checked))
                return send(errorReply(*e));
            sweep_ = std::move(std::get<std::unique_ptr<Sweep>>(checked));
            return startSweep();
        }
        }
    }

    // The calculation on a worker, answered when it ends or, at the deadline, 504 with
    // the calculation stopped.
    void calculate(std::function<Reply(const std::atomic<bool>&)> work)
    {
        auto settled = std::make_shared<std::atomic<bool>>(false);
        // A long answer is compressed on the worker too: the I/O thread only sends it.
        auto job = std::make_shared<Job>([self = shared_from_this(), settled, work = std::move(work),
                                          gzip = acceptsGzip_](const std::atomic<bool>& cancel) {
            Reply reply;
            try {
                reply = work(cancel);
            } catch (const std::exception&) {
                reply = errorReply(ApiError{500, code::kInternal, "服务器内部错误"});
            }
            std::optional<std::string> gzipped;
            if (gzip && reply.body.size() > kCompressAbove)
                gzipped = compressed(reply.body);
            if (settled->exchange(true))
                return;
            asio::post(self->stream_.get_executor(),
                       [self, reply = std::move(reply), gzipped = std::move(gzipped)]() mutable {
                           self->deadline_.cancel();
                           self->send(std::move(reply), {}, nullptr, std::move(gzipped));
                       });
        });
        if (!server_.pool->submit(job))
            return send(busy(), {{"Retry-After", std::to_string(kRetryAfterSeconds)}});
        deadline_.expires_after(maxSeconds());
        deadline_.async_wait([self = shared_from_this(), settled, job](beast::error_code ec) {
            if (ec || settled->exchange(true))
                return;
            job->cancel();  // the calculation sees it at its next progress call
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", self->server_.options.maxSeconds);
            self->send(
                errorReply(ApiError{504, code::kTimeout, std::string("计算超过时限（") + limit + " 秒），已停止"}));
        });
    }

    Clock::duration maxSeconds() const
    {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(server_.options.maxSeconds));
    }

    // ---- a sweep: the header line, then a window of cases at a time, each window a job
    // of the pool within the deadline; a window that cannot finish in time cuts the
    // stream (the client sees an incomplete answer).

    void startSweep()
    {
        auto head = std::make_shared<http::response<http::empty_body>>(http::status::ok, version_);
        commonHeaders(*head);
        head->set(http::field::content_type, kCsv);
        // HTTP/1.0 knows no chunks: its answer ends where the connection does.
        chunked_ = version_ >= 11;
        head->keep_alive(chunked_ && keepAlive_ && !server_.isDraining());
        head->chunked(chunked_);
        if (!chunked_)
            closing_ = true;
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
        server_.log(logLine(method_, path_, 200, start_));
        stream_.transport().expires_after(seconds(server_.options.bodySeconds));
        http::async_write_header(stream_, *serializer,
                                 [self = shared_from_this(), head, serializer](beast::error_code ec, std::size_t) {
                                     if (ec)
                                         return self->close();
                                     self->keepAlive_ = head->keep_alive();
                                     self->writeChunk(std::make_shared<std::string>(self->sweep_->headerLine()));
                                 });
    }

    void writeChunk(std::shared_ptr<std::string> text)
    {
        if (text->empty())
            return nextWindow();
        stream_.transport().expires_after(seconds(server_.options.bodySeconds));
        auto written = [self = shared_from_this(), text](beast::error_code ec, std::size_t) {
            if (ec)
                return self->close();
            self->nextWindow();
        };
        if (!chunked_)
            return asio::async_write(stream_, asio::buffer(*text), std::move(written));
        asio::async_write(stream_, http::make_chunk(asio::buffer(*text)), std::move(written));
    }

    void nextWindow()
    {
        if (sweep_->done() && !chunked_) {
            sweep_.reset();
            return answered();
        }
        if (sweep_->done()) {
            stream_.transport().expires_after(seconds(server_.options.bodySeconds));
            return asio::async_write(stream_, http::make_chunk_last(),
                                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                         self->sweep_.reset();
                                         if (ec)
                                             return self->close();
                                         self->answered();
                                     });
        }
        runWindow(Clock::now() + maxSeconds());
    }

    void runWindow(Clock::time_point until)
    {
        auto settled = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<Sweep> sweep = sweep_;
        auto job = std::make_shared<Job>([self = shared_from_this(), settled, sweep](const std::atomic<bool>& cancel) {
            auto rows = std::make_shared<std::string>(sweep->nextRows(kSweepWindow, cancel));
            if (settled->exchange(true))
                return;
            asio::post(self->stream_.get_executor(), [self, rows] {
                self->deadline_.cancel();
                self->writeChunk(rows);
            });
        });
        // Mid-stream the status is sent already: a full queue is waited out, within the deadline.
        if (!server_.pool->submit(job)) {
            if (Clock::now() >= until)
                return close();
            deadline_.expires_after(std::chrono::milliseconds(20));
            return deadline_.async_wait([self = shared_from_this(), until](beast::error_code ec) {
                if (ec)
                    return self->close();
                self->runWindow(until);
            });
        }
        deadline_.expires_at(until);
        deadline_.async_wait([self = shared_from_this(), settled, job](beast::error_code ec) {
            if (ec || settled->exchange(true))
                return;
            job->cancel();
            self->close();
        });
    }

    // ---- answers ----

    template <class Message>
    void commonHeaders(Message& m) const
    {
        m.set("Content-Security-Policy", "default-src 'self'");
        m.set("X-Content-Type-Options", "nosniff");
        if (!server_.options.allowOrigin.empty()) {
            m.set(http::field::access_control_allow_origin, server_.options.allowOrigin);
            m.set(http::field::vary, "Origin");
        }
    }

    // Whether the connection serves another request after this answer: not when either
    // side said close, nor once the server drains and no further request has come.
    bool keepsAlive()
    {
        if (closing_ || !keepAlive_)
            return false;
        if (!server_.isDraining())
            return true;
        // What the client sent already is answered; it is looked for now (over TLS,
        // what was read and deciphered already).
        beast::error_code ec;
        const std::size_t ready = stream_.isTls() ? 0 : socket_().available(ec);
        if (!ec && ready > 0) {
            const std::size_t n = socket_().read_some(buffer_.prepare(std::min<std::size_t>(ready, 65536)), ec);
            if (!ec)
                buffer_.commit(n);
        }
        return buffer_.size() > 0;
    }

    // The answer, gzip-compressed when the client takes it and it is long enough; a
    // page's file in the form made when the program was built, brotli before gzip; a
    // calculation's answer in the form its worker compressed (`gzipped`).
    void send(Reply reply, const Headers& extra = {}, const WebAsset* page = nullptr,
              std::optional<std::string> gzipped = std::nullopt)
    {
        auto res =
            std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status), version_);
        commonHeaders(*res);
        for (const auto& [name, value] : extra)
            res->set(name, value);
        if (!reply.contentType.empty())
            res->set(http::field::content_type, reply.contentType);
        res->keep_alive(keepsAlive());
        closing_ = !res->keep_alive();
        const bool head = parser_ && parser_->is_header_done() && parser_->get().method() == http::verb::head;
        if (reply.status != 204 && reply.status != 304) {
            std::string body = std::move(reply.body);
            if (body.size() > kCompressAbove) {
                res->set(http::field::vary,
                         server_.options.allowOrigin.empty() ? "Accept-Encoding" : "Origin, Accept-Encoding");
                if (page && acceptsBrotli_ && !page->brotli.empty()) {
                    body = std::string(page->brotli);
                    res->set(http::field::content_encoding, "br");
                } else if (acceptsGzip_) {
                    if (!gzipped)
                        gzipped = page ? std::optional(std::string(page->gzip)) : compressed(body);
                    if (gzipped) {
                        body = std::move(*gzipped);
                        res->set(http::field::content_encoding, "gzip");
                    }
                }
            }
            res->content_length(body.size());
            if (!head)
                res->body() = std::move(body);
        }
        server_.log(logLine(method_, path_, reply.status, start_));
        stream_.transport().expires_after(seconds(server_.options.bodySeconds));
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            if (ec)
                return self->close();
            self->answered();
        });
    }

    void answered()
    {
        if (closing_)
            return lingerAndClose();
        awaitRequest(seconds(server_.options.keepAliveSeconds));
    }

    // After a closing answer the sending side is shut and what the client still sends
    // is read and dropped for a moment, so that the answer is not lost to a reset.
    void lingerAndClose()
    {
        stream_.transport().expires_after(std::chrono::seconds(kLingerSeconds));
        // Over TLS the close is said in TLS first, and the client's answer to it waited for.
        if (stream_.isTls())
            return stream_.async_shutdown([self = shared_from_this()](beast::error_code) { self->close(); });
        beast::error_code ec;
        socket_().shutdown(tcp::socket::shutdown_send, ec);
        linger();
    }

    void linger()
    {
        if (lingered_ > kLingerBytes)
            return close();
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->buffer_.consume(self->buffer_.size());
                                    self->lingered_ += n;
                                    if (ec)
                                        return self->close();
                                    self->linger();
                                });
    }

    void close()
    {
        beast::error_code ec;
        deadline_.cancel();
        socket_().close(ec);
    }

    HttpServer::Impl& server_;
    ByteStream stream_;
    asio::steady_timer deadline_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    std::string client_;
    bool entered_ = false;
    bool idle_ = false;
    bool keepAlive_ = true;
    bool acceptsGzip_ = false;
    bool acceptsBrotli_ = false;
    bool chunked_ = true;  // the sweep's answer
    bool closing_ = false;
    unsigned version_ = 11;
    std::size_t lingered_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point bodyStart_;
    std::string method_, target_, path_;
    const Handler* route_ = nullptr;
    std::shared_ptr<Sweep> sweep_;
};

HttpServer::Impl::Impl(const Options& o, std::optional<std::string> t) : options(o), token(std::move(t))
{
    pool = std::make_unique<WorkerPool>(options.workers, options.queue.value_or(4 * options.workers));
    addRoutes();
}

bool HttpServer::Impl::authorised(const Handler& route, const Request& req) const
{
    if (!token || route.openToAll())
        return true;
    const std::string_view header = req[http::field::authorization];
    constexpr std::string_view kBearer = "bearer ";
    if (header.size() < kBearer.size() || !equalNoCase(header.substr(0, kBearer.size()), kBearer))
        return false;
    return sameToken(header.substr(kBearer.size()), *token);
}

void HttpServer::Impl::accept()
{
    // Each connection keeps to a strand: its handlers never run at once on two I/O threads.
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (!ec)
            std::make_shared<Connection>(*this, std::move(socket))->start();
        accept();
    });
}

bool HttpServer::Impl::enter(Connection* c, std::weak_ptr<Connection> weak, const std::string& client)
{
    std::lock_guard lock(mutex);
    std::size_t& mine = perClient[client];
    if (connections.size() >= options.maxConnections || mine >= options.maxConnectionsPerClient) {
        if (mine == 0)
            perClient.erase(client);
        return false;
    }
    ++mine;
    connections.emplace(c, std::move(weak));
    return true;
}

void HttpServer::Impl::leave(Connection* c, const std::string& client)
{
    std::lock_guard lock(mutex);
    connections.erase(c);
    if (const auto it = perClient.find(client); it != perClient.end() && --it->second == 0)
        perClient.erase(it);
    if (draining && connections.empty() && !ended)
        asio::post(io, [this] { drainTimer.cancel(); });
}

void HttpServer::Impl::log(std::string line)
{
    bool first = false;
    {
        std::lock_guard lock(logMutex);
        first = logPending.empty();
        logPending += line;
    }
    if (first)
        asio::post(io, [this] { flushLog(); });
}

void HttpServer::Impl::flushLog()
{
    std::lock_guard lock(logMutex);
    std::fwrite(logPending.data(), 1, logPending.size(), stderr);
    logPending.clear();
}

void HttpServer::Impl::drain()
{
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex);
        draining = true;
        for (const auto& [c, weak] : connections)
            if (auto strong = weak.lock())
                open.push_back(std::move(strong));
    }
    beast::error_code ec;
    acceptor.close(ec);
    for (const auto& c : open)
        asio::post(c->executor(), [c] { c->drain(); });
    open.clear();
    // The answers due come within the calculations' deadline; past it the server ends.
    drainTimer.expires_after(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.maxSeconds)));
    drainTimer.async_wait([this](beast::error_code e) {
        if (!e)
            io.stop();
    });
    std::lock_guard lock(mutex);
    if (connections.empty())
        drainTimer.cancel();
}

void HttpServer::Impl::addRoutes()
{
    using Work = std::function<Reply(const std::atomic<bool>&)>;
    // The web page, built in: GET / is its index.html.
    for (const WebAsset& asset : webAssets()) {
        pageForms[&asset] = PageForms{entityTag(asset.body)};
        routes.emplace(std::string(asset.path), pageHandler(asset));
        if (asset.path == "/index.html")
            routes.emplace("/", pageHandler(asset));
    }
    routes.emplace("/api/health", handlerOf(Kind::Health));
    routes.emplace("/api/version", handlerOf(Kind::Version));
    routes.emplace("/api/openapi.json", handlerOf(Kind::OpenApi));

    // A POST whose body decodes into a call, run on a worker.
    auto post = [this](const char* path, auto decode, auto work) {
        Handler r = handlerOf(Kind::Calculation);
        r.decodeBody = [decode, work](std::string_view body) -> common::Result<Work, ApiError> {
            auto decoded = decode(body);
            if (!decoded)
                return decoded.error();
            return Work([call = std::move(decoded).value(), work](const std::atomic<bool>& cancel) {
                return work(call, cancel);
            });
        };
        routes.emplace(path, std::move(r));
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
        common::record::Document document = second::recordDocument(outcome, common::record::localDateText(), context);
        if (call.computedAt)
            document.markEarlierCalculation(*call.computedAt);
        return Reply{200, kHtml, common::record::renderHtml(document)};
    });

    Handler pipeSweep = handlerOf(Kind::Sweep);
    pipeSweep.program = Program::Pipe;
    routes.emplace("/api/tolvane1/sweep", pipeSweep);
    Handler exchangerSweep = handlerOf(Kind::Sweep);
    exchangerSweep.program = Program::Exchanger;
    routes.emplace("/api/second/sweep", exchangerSweep);

    // A GET whose query decodes into a call; the answer is one field's text.
    auto getText = [this](const char* path, auto decode, auto work) {
        Handler r = handlerOf(Kind::FieldText);
        r.decodeQuery = [decode, work](const Params& params) -> common::Result<Work, ApiError> {
            auto decoded = decode(params);
            if (!decoded)
                return decoded.error();
            return Work([call = std::move(decoded).value(), work](const std::atomic<bool>& cancel) {
                return work(call, cancel);
            });
        };
        routes.emplace(path, std::move(r));
    };
    auto pipeField = [](const PipeCall& call, const std::atomic<bool>& cancel) {
        const tolvane1::Outcome o = runPipe(call, stoppable(cancel));
        return fieldText(o, call.field, [&] { return unwrittenReason(o, call.kind, call.field); });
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
                const int field = std::stoi(call.field);
                return fieldText(o, field, [&] { return unwrittenReason(o, field); });
            });
}

HttpServer::HttpServer(const Options& options, std::optional<std::string> token)
    : impl_(std::make_unique<Impl>(options, std::move(token)))
{
}

HttpServer::~HttpServer() = default;

common::Result<void> HttpServer::useTls(std::string_view certificateChain, std::string_view privateKey)
{
    ssl::context context(ssl::context::tls_server);
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    beast::error_code ec;
    context.use_certificate_chain(asio::buffer(certificateChain.data(), certificateChain.size()), ec);
    if (ec)
        return common::Error{"the certificate is no PEM certificate chain (" + ec.message() + ")"};
    context.use_private_key(asio::buffer(privateKey.data(), privateKey.size()), ssl::context::pem, ec);
    if (ec)
        return common::Error{"the key is no PEM private key of the certificate (" + ec.message() + ")"};
    if (SSL_CTX_check_private_key(context.native_handle()) != 1)
        return common::Error{"the key is not the certificate's"};
    impl_->tls.emplace(std::move(context));
    return {};
}

bool HttpServer::tls() const { return impl_->tls.has_value(); }

int HttpServer::bind()
{
    beast::error_code ec;
    const auto address =
        asio::ip::make_address(impl_->options.host == "localhost" ? "127.0.0.1" : impl_->options.host, ec);
    if (ec)
        return -1;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->options.port));
    tcp::acceptor& a = impl_->acceptor;
    a.open(endpoint.protocol(), ec);
    if (!ec)
        a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        a.bind(endpoint, ec);
    if (!ec)
        a.listen(kListenBacklog, ec);
    if (ec)
        return -1;
    return a.local_endpoint().port();
}

bool HttpServer::listen()
{
    impl_->accept();
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < impl_->ioThreads; ++i)
        threads.emplace_back([this] { impl_->io.run(); });
    impl_->io.run();
    for (std::thread& t : threads)
        t.join();
    impl_->flushLog();
    std::lock_guard lock(impl_->mutex);
    impl_->ended = true;
    return true;
}

void HttpServer::stop()
{
    asio::post(impl_->io, [this] { impl_->drain(); });
}

}  // namespace server
