/*
 * Sends one request at a time and returns the parsed answer, or nothing with the reason kept in
 * the error text. The public calls all end in send, which opens or reuses the connection, adds TLS
 * when configured, and passes the stream to exchange for writing and reading. The connection and
 * its read buffer live in the shared state, and a failure drops the connection so that the next
 * request starts on a new one.
 */
#include "http_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace httpc {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

}  // namespace

std::string Response::get_header_value(const std::string& name) const
{
    // The map orders names by case, so a lookup by key would miss "content-type" for
    // "Content-Type"; hence the walk over all headers.
    for (const auto& [n, v] : headers)
        if (beast::iequals(n, name))
            return v;
    return {};
}

bool Response::has_header(const std::string& name) const
{
    for (const auto& [n, v] : headers)
        if (beast::iequals(n, name))
            return true;
    return false;
}

// The members' order matters: they are destroyed from last to first, so the TLS stream goes before
// the socket it refers to, and the socket before its io_context.
struct Client::State {
    asio::io_context io;
    std::optional<tcp::socket> socket;
    std::optional<ssl::context> tls;
    std::optional<ssl::stream<tcp::socket&>> secure;  // over `socket`, with tls
    beast::flat_buffer buffer;

    void reset()
    {
        // The TLS stream holds a reference to the socket and has to go first.
        secure.reset();
        socket.reset();
    }
};

bool Client::set_tls(const std::string& trusted)
{
    ssl::context context(ssl::context::tls_client);
    beast::error_code ec;
    context.load_verify_file(trusted, ec);
    if (ec)
        return false;
    context.set_verify_mode(ssl::verify_peer);
    // Drops an open connection, so that the next request makes a new one under the new
    // certificates. A file that fails to load returns earlier and leaves the connection and former
    // settings as they were.
    state_->reset();
    state_->tls.emplace(std::move(context));
    return true;
}

Client::Client(std::string host, int port) : state_(std::make_unique<State>()), host_(std::move(host)), port_(port) {}
// Defined here because unique_ptr needs the complete State to delete it.
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

Result Client::Get(const std::string& target, const Headers& headers) { return send("GET", target, headers, "", ""); }

Result Client::Get(const std::string& path, const Params& params, const Headers& headers)
{
    std::string target = path;
    char separator = '?';
    for (const auto& [name, value] : params) {
        // Only the value is encoded, so names must already be fit for a URL. Path "/x" with a=1
        // and b="2 3" gives "/x?a=1&b=2%203".
        target += separator + name + "=" + encodeQueryParam(value);
        separator = '&';
    }
    return Get(target, headers);
}

Result Client::Head(const std::string& target) { return send("HEAD", target, {}, "", ""); }
Result Client::Options(const std::string& target) { return send("OPTIONS", target, {}, "", ""); }

Result Client::Post(const std::string& target, const std::string& body, const std::string& contentType)
{
    return send("POST", target, {}, body, contentType);
}

Result Client::Post(const std::string& target, const Headers& headers, const std::string& body,
                    const std::string& contentType)
{
    return send("POST", target, headers, body, contentType);
}

Result Client::PostChunked(const std::string& target, const std::string& body, const std::string& contentType,
                           std::size_t chunk)
{
    return send("POST", target, {}, body, contentType, chunk);
}

Result Client::send(const std::string& method, const std::string& target, const Headers& headers,
                    const std::string& body, const std::string& contentType, std::size_t chunk)
{
    State& s = *state_;
    beast::error_code ec;
    error_.clear();
    // An open socket is reused only with keep-alive on; turning it off makes even the next request
    // reconnect.
    if (!s.socket || !keepAlive_) {
        s.reset();
        s.socket.emplace(s.io);
        // Bytes left from the old connection would be parsed as the start of the new answer.
        s.buffer.clear();
        // make_address resolves no names, so the host must be a numeric address.
        s.socket->connect(tcp::endpoint(asio::ip::make_address(host_), static_cast<unsigned short>(port_)), ec);
        if (ec) {
            s.reset();
            error_ = "connect: " + ec.message();
            return std::nullopt;
        }
        // Sends small writes, such as short chunks, at once instead of holding them for an
        // acknowledgement.
        s.socket->set_option(tcp::no_delay(true), ec);
        timeval timeout{readTimeoutSeconds_, 0};
        setsockopt(s.socket->native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (s.tls) {
            s.secure.emplace(*s.socket, *s.tls);
            // verify_peer alone accepts any certificate with a trusted chain; this also ties it to
            // the host. It must be set before the handshake, where the check runs.
            s.secure->set_verify_callback(ssl::host_name_verification(host_));
            s.secure->handshake(ssl::stream_base::client, ec);
            if (ec) {
                s.reset();
                error_ = "handshake: " + ec.message();
                return std::nullopt;
            }
        }
    }
    if (s.secure)
        return exchange(*s.secure, method, target, headers, body, contentType, chunk);
    return exchange(*s.socket, method, target, headers, body, contentType, chunk);
}

// A template, since the plain socket and the TLS stream are unrelated types that are written and
// read alike.
template <class Stream>
Result Client::exchange(Stream& stream, const std::string& method, const std::string& target, const Headers& headers,
                        const std::string& body, const std::string& contentType, std::size_t chunk)
{
    State& s = *state_;
    beast::error_code ec;
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, host_ + ":" + std::to_string(port_));
    for (const auto& [name, value] : headers)
        req.set(name, value);
    if (!contentType.empty())
        req.set(http::field::content_type, contentType);
    req.keep_alive(keepAlive_);
    if (chunk == 0) {
        // A POST with an empty body still goes through here, so that it states Content-Length: 0.
        if (method == "POST" || !body.empty()) {
            req.body() = body;
            req.prepare_payload();
        }
        http::write(stream, req, ec);
    } else {
        req.chunked(true);
        http::request_serializer<http::string_body> head(req);
        // Sends the head alone; the request's own body stays empty and the chunks follow by hand.
        // Ten bytes with chunk 4 go out as 4, 4 and 2, then the closing empty chunk.
        http::write_header(stream, head, ec);
        for (std::size_t at = 0; !ec && at < body.size(); at += chunk)
            asio::write(stream, http::make_chunk(asio::buffer(body.data() + at, std::min(chunk, body.size() - at))),
                        ec);
        if (!ec)
            asio::write(stream, http::make_chunk_last(), ec);
    }
    // A server that refuses a request may answer before all of it is sent: the answer
    // is read whatever the writing did.
    const std::string written = ec ? ec.message() : "";
    http::response_parser<http::string_body> parser;
    // Lifts the parser's default size limit, which would turn a long answer into an error.
    parser.body_limit(boost::none);
    if (method == "HEAD")
        parser.skip(true);
    // The buffer belongs to the connection, as a read may take in bytes beyond this answer, which
    // the next one needs.
    http::read(stream, s.buffer, parser, ec);
    if (ec) {
        s.reset();
        error_ = "read: " + ec.message() + (written.empty() ? "" : " (write: " + written + ")");
        return std::nullopt;
    }
    Response r;
    r.status = static_cast<int>(parser.get().result_int());
    for (const auto& field : parser.get())
        r.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    r.body = std::move(parser.get().body());
    // Either side can end the connection: this client's setting or the server's answer.
    if (!keepAlive_ || !parser.get().keep_alive())
        s.reset();
    return r;
}

std::string encodeQueryParam(const std::string& value)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be invalid for isalnum and as an index into kHex.
    // Byte 0xE4 gives digits 14 and 4, so "%E4".
    for (const unsigned char c : value) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace httpc
