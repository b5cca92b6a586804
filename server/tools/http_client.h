#pragma once
// A small blocking HTTP/1.1 client on Boost.Beast, for the server's tests and the load
// tool: one connection at a time, kept open between requests when asked.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httpc {

using Headers = std::multimap<std::string, std::string>;
// Query parameters, sent in the order of their names.
using Params = std::multimap<std::string, std::string>;

struct Response {
    int status = 0;
    Headers headers;
    std::string body;

    // The first header of that name (in any case); empty when there is none.
    std::string get_header_value(const std::string& name) const;
    bool has_header(const std::string& name) const;
};

using Result = std::optional<Response>;

class Client {
public:
    Client(std::string host, int port);
    ~Client();
    Client(Client&&) noexcept;
    Client& operator=(Client&&) noexcept;

    // Off (the default): every request on a new connection, which it asks to close.
    void set_keep_alive(bool on) { keepAlive_ = on; }
    void set_read_timeout(int seconds, int) { readTimeoutSeconds_ = seconds; }
    // HTTPS from now on, trusting the certificates in the PEM file `trusted` and
    // checking that the server's names the host asked for; false when the file does
    // not read as certificates.
    bool set_tls(const std::string& trusted);

    Result Get(const std::string& target, const Headers& headers = {});
    Result Get(const std::string& path, const Params& params, const Headers& headers);
    Result Head(const std::string& target);
    Result Options(const std::string& target);
    Result Post(const std::string& target, const std::string& body, const std::string& contentType);
    Result Post(const std::string& target, const Headers& headers, const std::string& body,
                const std::string& contentType);
    // The body in chunks of `chunk` bytes.
    Result PostChunked(const std::string& target, const std::string& body, const std::string& contentType,
                       std::size_t chunk);

    Result send(const std::string& method, const std::string& target, const Headers& headers, const std::string& body,
                const std::string& contentType, std::size_t chunk = 0);
    // Why the last request got no answer.
    const std::string& error() const { return error_; }

private:
    template <class Stream>
    Result exchange(Stream& stream, const std::string& method, const std::string& target, const Headers& headers,
                    const std::string& body, const std::string& contentType, std::size_t chunk);

    struct State;
    std::unique_ptr<State> state_;
    std::string host_;
    int port_;
    bool keepAlive_ = false;
    int readTimeoutSeconds_ = 60;
    std::string error_;
};

// A query value as a form sends it: letters, digits and -_.!~*'() as they are, every
// other byte %XX.
std::string encodeQueryParam(const std::string& value);

}  // namespace httpc
