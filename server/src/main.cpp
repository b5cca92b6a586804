// process-heat-server: both calculators over HTTP. Reads the command line and the
// token, refuses to serve a non-loopback address without a token unless told so,
// serves until SIGTERM or SIGINT, then finishes the requests in flight.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "common/parallel.h"
#include "common/version.h"
#include "common/whole_file.h"
#include "http_server.h"
#include "options.h"

namespace {

// The token: the file's first line, without its line end or trailing blanks.
std::optional<std::string> readToken(const std::string& path, std::string& problem)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = "cannot read " + path;
        return std::nullopt;
    }
    // One byte more than the cap is asked for, so a file of exactly 4096 bytes passes while a
    // longer one fills all 4097 and is refused, without being read to its end.
    std::string content(server::kTokenFileCap + 1, '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A file shorter than the buffer is the normal case; gcount() tells how much really arrived,
    // and the zero bytes behind it must go or they would become part of the token.
    content.resize(static_cast<std::size_t>(file.gcount()));
    if (content.size() > server::kTokenFileCap) {
        problem = path + " is longer than " + std::to_string(server::kTokenFileCap) + " bytes";
        return std::nullopt;
    }
    // Without a line feed find() gives npos and substr() takes the whole content, so a file with
    // no line end works too.
    std::string token = content.substr(0, content.find('\n'));
    // A first line of "abc \r" becomes "abc". Blanks before the token are kept and count as part
    // of it.
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ' || token.back() == '\t'))
        token.pop_back();
    if (token.empty()) {
        problem = path + " holds no token on its first line";
        return std::nullopt;
    }
    return token;
}

int usage(const std::string& message)
{
    std::cerr << "process-heat-server: " << message << "\n\n" << server::usageText();
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto parsed = server::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed)
        return usage(parsed.error().message);
    server::Options options = *parsed;
    // Parsing comes first, so a faulty argument beside --help still gives the usage error and
    // status 2.
    if (options.help) {
        std::cout << server::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "process-heat-server " << common::kVersion << "\n";
        return 0;
    }
    // Settled before the server is built from these options, and before the start line below works
    // out the default queue from it.
    if (options.workers == 0)
        options.workers = common::defaultJobs();

    std::optional<std::string> token;
    if (!options.tokenFile.empty()) {
        std::string problem;
        token = readToken(options.tokenFile, problem);
        if (!token) {
            std::cerr << "process-heat-server: " << problem << "\n";
            return 2;
        }
    }
    const bool loopback = server::isLoopback(options.host);
    if (!loopback && !token && !options.noToken)
        return usage(options.host +
                     " is no loopback address: give --token-file FILE, or --no-token "
                     "to serve it without a token on purpose");
    // Both stay empty for plain HTTP; parseOptions has already refused one file name without the
    // other.
    std::string certificate, key;
    for (auto [path, text] : {std::pair{&options.tlsCert, &certificate}, std::pair{&options.tlsKey, &key}}) {
        if (path->empty())
            continue;
        auto read = common::readFileBounded(*path, server::kTlsFileCap);
        if (!read) {
            std::cerr << "process-heat-server: cannot read " << *path << ": " << read.error().message << "\n";
            return 2;
        }
        *text = std::move(read).value();
    }

    // The signals go to one thread, which stops the server; every other thread
    // (made below) inherits the mask.
    sigset_t signals;
    // Blocked before the server exists, so a signal that comes during the set-up below stays
    // pending and is taken as soon as the waiter calls sigwait().
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    server::HttpServer http(options, token);
    if (!options.tlsCert.empty()) {
        const auto tls = http.useTls(certificate, key);
        if (!tls) {
            std::cerr << "process-heat-server: " << options.tlsCert << ", " << options.tlsKey << ": "
                      << tls.error().message << "\n";
            return 2;
        }
    }
    const int port = http.bind();
    if (port < 0) {
        std::cerr << "process-heat-server: cannot listen on " << options.host << ":" << options.port << "\n";
        return 2;
    }
    // splitListen took the brackets off an IPv6 address; they go back here so that "::1" and 8080
    // print as [::1]:8080.
    const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    if (!loopback && token && !http.tls())
        std::cerr << "process-heat-server: warning: " << options.host
                  << " is no loopback address and the token crosses the network in clear text; "
                     "give --tls-cert FILE --tls-key FILE to serve HTTPS"
                  << std::endl;
    // The port is the one bound, which matters for port 0. With 8 workers and no --queue the line
    // shows a queue of 32.
    std::cerr << "process-heat-server " << common::kVersion << ": listening on "
              << (http.tls() ? "https://" : "http://") << host << ":" << port << " (" << options.workers
              << " workers, queue " << options.queue.value_or(4 * options.workers) << ", " << options.maxSeconds
              << " s per calculation; "
              << (token      ? "token required"
                  : loopback ? "loopback, no token"
                             : "NO TOKEN (--no-token)")
              << ")" << std::endl;

    // The thread holds http by reference, so it must be joined before main returns and http is
    // destroyed.
    std::thread waiter([&http, signals] {
        int received = 0;
        sigwait(&signals, &received);
        std::cerr << "process-heat-server: " << (received == SIGTERM ? "SIGTERM" : "SIGINT")
                  << ", finishing the requests in flight" << std::endl;
        http.stop();
    });
    const bool served = http.listen();
    if (waiter.joinable()) {
        // When listen() fails no signal may ever come, and join() would wait forever; this
        // SIGTERM, sent to the waiter alone, ends its sigwait().
        if (!served)
            pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    return served ? 0 : 2;
}
