/*
 * Turns the command line into an Options value, or into one message about the first fault found.
 * parseOptions goes through the arguments from left to right and hands each value to splitListen,
 * seconds or common::wholeNumber, so that a value out of range does not reach Options. An option
 * given twice keeps its last value. Rules that tie two options together are checked after the
 * loop, because the options may come in either order. No file is opened and no address looked up
 * here: names stay text for main to use.
 */
#include "options.h"

#include <charconv>

#include "common/command_line.h"
#include "common/quoted.h"

namespace server {
namespace {

// The defaults, ranges and caps in this text are written out by hand from the constants and
// initial values in options.h, so a change there needs the same change here.
const char* const kUsage =
    "Usage: process-heat-server [--listen ADDR:PORT] [--workers N] [--queue N]\n"
    "                           [--max-seconds S] [--token-file FILE | --no-token]\n"
    "                           [--allow-origin ORIGIN] [--max-connections N]\n"
    "                           [--max-connections-per-client N] [--head-seconds S]\n"
    "                           [--body-seconds S] [--min-body-rate BYTES]\n"
    "                           [--keep-alive-seconds S]\n"
    "                           [--tls-cert FILE --tls-key FILE]\n"
    "       process-heat-server --help|--version\n"
    "\n"
    "Serves the pipe insulation calculator and the exchanger designer over HTTP with\n"
    "a JSON API (GET /api/openapi.json describes it). The calculations are the very\n"
    "ones of the windows and the batch tools, with the same texts.\n"
    "\n"
    "Options:\n"
    "  --listen ADDR:PORT   address and port to listen on (default 127.0.0.1:8080;\n"
    "                       [::1]:PORT for IPv6; port 0 picks a free one); any\n"
    "                       address other than loopback needs --token-file or\n"
    "                       --no-token\n"
    "  --workers N          calculations run at once (default: one per core)\n"
    "  --queue N            calculations that may wait for a worker (default 4 x N);\n"
    "                       beyond that a request is answered 503 with Retry-After\n"
    "  --max-seconds S      time allowed to one calculation, waiting included\n"
    "                       (default 30); past it the calculation is stopped and\n"
    "                       the answer is 504\n"
    "  --token-file FILE    every calculation must carry 'Authorization: Bearer\n"
    "                       TOKEN', TOKEN being the file's first line (the web\n"
    "                       page, /api/health, /api/version and /api/openapi.json\n"
    "                       need none); the file is read once, at start\n"
    "  --no-token           serve a non-loopback address without a token, on purpose\n"
    "  --allow-origin ORIGIN  allow the browser pages of ORIGIN to call the API (CORS)\n"
    "  --max-connections N  connections served at once (default 10000); one more is\n"
    "                       answered 503 and closed\n"
    "  --max-connections-per-client N\n"
    "                       connections at once from one client address (default\n"
    "                       256); one more is answered 503 and closed\n"
    "  --head-seconds S     time for a request's line and headers to arrive whole\n"
    "                       (default 10); past it the connection is closed\n"
    "  --body-seconds S     time for a request's body to arrive whole, and for an\n"
    "                       answer to be taken (default 60)\n"
    "  --min-body-rate BYTES  bytes a second a body must keep up once it is 5 s\n"
    "                       under way (default 1024; 0: no minimum)\n"
    "  --keep-alive-seconds S  how long an idle connection waits for its next\n"
    "                       request (default 5)\n"
    "  --tls-cert FILE      serve HTTPS (TLS 1.2 and 1.3) with the certificate chain\n"
    "                       in FILE (PEM, the server's certificate first)\n"
    "  --tls-key FILE       the certificate's private key (PEM); both files are read\n"
    "                       once, at start. A non-loopback address with a token and\n"
    "                       without TLS starts with a warning: the token would cross\n"
    "                       the network in clear text\n"
    "  --help               this text\n"
    "  --version            the program's version\n"
    "\n"
    "Caps: 1 MiB request body for a calculation, 64 MiB for a sweep (413 beyond),\n"
    "8 KiB for the request target (414) and for each header (400), 16 KiB and 100\n"
    "lines for the request head in all (431). A malformed request is answered 400\n"
    "and its connection closed. One line per request goes to standard error.\n"
    "SIGTERM or SIGINT finishes the requests in flight and exits with status 0.\n"
    "\n"
    "Exit status: 0 stopped by a signal; 2 usage error, a token file, certificate or\n"
    "key that cannot be read (or a key that is not the certificate's), or an address\n"
    "that cannot be listened on.\n";

std::optional<std::pair<std::string, int>> splitListen(const std::string& text)
{
    // The last colon is the one before the port, since an IPv6 address has colons of its own.
    const std::size_t colon = text.rfind(':');
    // Refusing a colon in first place also keeps the host from being empty, which front() below
    // relies on.
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // At least three characters, so "[]" is refused, as is a bracket that is never closed.
        if (host.size() < 3 || host.back() != ']')
            return std::nullopt;
        // The host is kept without brackets, the form that isLoopback compares with "::1".
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;  // an IPv6 address goes in brackets
    }
    // A text that ends in the colon gives an empty view here, not an exception. The upper bound of
    // 65535 makes the cast to int below lossless.
    const auto port = common::wholeNumber(std::string_view(text).substr(colon + 1), 5, 0, 65535);
    if (!port)
        return std::nullopt;
    return std::make_pair(host, static_cast<int>(*port));
}

// Reads a plain decimal such as "30" or "0.5", whatever the locale. The fixed format takes no
// exponent, so "1e3" stops at the "e" and is refused.
std::optional<double> seconds(const std::string& text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The end must be the end of the text, or "30s" would pass as 30. Writing !(value > 0) rather
    // than value <= 0 also refuses "nan", which from_chars reads but which compares false with
    // everything; "inf" fails the upper limit.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(value > 0) ||
        value > kMaxSecondsLimit)
        return std::nullopt;
    return value;
}

}  // namespace

const char* usageText() { return kUsage; }

// Compares text and resolves nothing: another name for this machine is not recognised, even if it
// leads to 127.0.0.1. main uses the answer to decide whether a token is demanded.
bool isLoopback(const std::string& host) { return host == "localhost" || host == "::1" || host.starts_with("127."); }

// Returns at the first fault. --help and --version only set a flag and the loop goes on, so a bad
// argument after them is still an error.
common::Result<Options, OptionsError> parseOptions(const std::vector<std::string>& args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Only the first equals sign splits, so "--token-file=a=b" names the file "a=b". An
        // argument that does not begin with two dashes is left whole.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            // The value has to be taken before arg is cut down to the option's name in the next
            // step.
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // Gives the text after the equals sign, or else the next argument. The second case moves i
        // on, so a branch may call this once only; a second call would swallow the following
        // option.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            // The option is the last argument and has no value; each caller turns this into its
            // "needs" message.
            if (i + 1 == args.size())
                return std::nullopt;
            return args[++i];
        };
        auto needs = [&](const char* what) { return OptionsError{arg + " needs " + what}; };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--no-token" && !inlineValue) {
            // Reached only without an equals sign: "--no-token=0" falls through to the unknown
            // argument below instead of switching the token off.
            o.noToken = true;
        } else if (arg == "--listen") {
            const auto v = value();
            if (!v)
                return needs("ADDR:PORT");
            const auto split = splitListen(*v);
            // Both a text that does not split and an empty host get the same message, which quotes
            // the value as typed.
            if (!split || split->first.empty())
                return OptionsError{"--listen takes ADDR:PORT, not " + common::quoted(*v)};
            o.host = split->first;
            o.port = split->second;
        } else if (arg == "--workers" || arg == "--queue") {
            const auto v = value();
            if (!v)
                return needs("a number");
            const bool workers = arg == "--workers";
            // Workers start at 1, because 0 in Options means that none were given and main fills
            // in the number. A queue of 0 is a real setting: o.queue is optional, and its absence
            // stands for four times the workers.
            const auto n = common::wholeNumber(*v, 7, workers ? 1 : 0, workers ? kMaxWorkers : kMaxQueue);
            if (!n)
                return OptionsError{arg + " takes a whole number from " + (workers ? "1 to " : "0 to ") +
                                    std::to_string(workers ? kMaxWorkers : kMaxQueue) + ", not " + common::quoted(*v)};
            if (workers)
                o.workers = *n;
            else
                o.queue = *n;
        } else if (arg == "--max-seconds") {
            const auto v = value();
            if (!v)
                return needs("a number of seconds");
            // The 86400 in the message below is kMaxSecondsLimit written out; the two have to
            // change together.
            const auto s = seconds(*v);
            if (!s)
                return OptionsError{"--max-seconds takes seconds above 0 and at most 86400, not " + common::quoted(*v)};
            o.maxSeconds = *s;
        } else if (arg == "--max-connections" || arg == "--max-connections-per-client" || arg == "--min-body-rate") {
            const auto v = value();
            if (!v)
                return needs("a number");
            const bool rate = arg == "--min-body-rate";
            // One upper limit of 1000000 serves all three options. The body rate may be 0, which
            // means no minimum, while a connection limit must let at least one in.
            const auto n = common::wholeNumber(*v, 7, rate ? 0 : 1, kMaxConnectionsLimit);
            if (!n)
                return OptionsError{arg + " takes a whole number from " + (rate ? "0" : "1") + " to " +
                                    std::to_string(kMaxConnectionsLimit) + ", not " + common::quoted(*v)};
            if (rate)
                o.minBodyRate = *n;
            else if (arg == "--max-connections")
                o.maxConnections = *n;
            else
                o.maxConnectionsPerClient = *n;
        } else if (arg == "--head-seconds" || arg == "--body-seconds" || arg == "--keep-alive-seconds") {
            const auto v = value();
            if (!v)
                return needs("a number of seconds");
            // One check for three options; the conditional below yields the member itself, not a
            // copy, so the assignment lands in the one that arg names.
            const auto s = seconds(*v);
            if (!s)
                return OptionsError{arg + " takes seconds above 0 and at most 86400, not " + common::quoted(*v)};
            (arg == "--head-seconds"   ? o.headSeconds
             : arg == "--body-seconds" ? o.bodySeconds
                                       : o.keepAliveSeconds) = *s;
        } else if (arg == "--token-file") {
            const auto v = value();
            // An empty name, as in "--token-file=", is refused because an empty tokenFile in
            // Options means that no token was asked for.
            if (!v || v->empty())
                return needs("a file name");
            o.tokenFile = *v;
        } else if (arg == "--tls-cert" || arg == "--tls-key") {
            const auto v = value();
            // Empty is refused here too: "--tls-cert= --tls-key=" would otherwise leave both names
            // empty and quietly serve plain HTTP.
            if (!v || v->empty())
                return needs("a file name");
            (arg == "--tls-cert" ? o.tlsCert : o.tlsKey) = *v;
        } else if (arg == "--allow-origin") {
            const auto v = value();
            if (!v || v->empty())
                return needs("an origin");
            // The value goes into a response header, where a line break would end the header
            // early.
            if (v->find_first_of("\r\n") != std::string::npos)
                return OptionsError{"--allow-origin takes one origin, as https://host:port"};
            o.allowOrigin = *v;
        } else {
            // Quotes args[i] and not arg, so the user sees the whole argument with any "=value";
            // no branch has called value(), so i still points at it.
            return OptionsError{"unknown argument " + common::quoted(args[i])};
        }
    }
    // Tested once all arguments are in, so the order of the two options makes no difference.
    if (o.noToken && !o.tokenFile.empty())
        return OptionsError{"--token-file and --no-token exclude each other"};
    // True when exactly one of the two names is empty; main counts on this when it looks at
    // tlsCert alone to choose HTTPS.
    if (o.tlsCert.empty() != o.tlsKey.empty())
        return OptionsError{"--tls-cert and --tls-key go together"};
    return o;
}

}  // namespace server
