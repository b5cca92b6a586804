#pragma once
// The HTTP side of the server: routes, caps, the token, the security headers and the
// log line of each request. Requests are decoded on the connection threads and the
// calculations handed to the worker pool; a reply that is not ready by the deadline
// becomes 504 and its calculation is stopped.

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "options.h"
#include "worker_pool.h"

namespace server {

class Sweep;

// What a calculation answers with.
struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

class HttpServer {
public:
    HttpServer(const Options& options, std::optional<std::string> token);
    ~HttpServer();

    // The port bound (the one picked for port 0); -1 when the address cannot be bound.
    int bind();
    // Serves until stop(); the requests in flight are finished first.
    bool listen();
    void stop();

private:
    using Work = std::function<Reply(const std::atomic<bool>& cancel)>;
    void routes();
    void calculate(httplib::Response& res, Work work);
    bool authorised(const httplib::Request& req) const;
    // Reads a POST body within `cap`; answers 413, 401 or 400 and returns false otherwise.
    bool readBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader,
                  std::size_t cap, std::string& body) const;
    // The next window of a sweep's rows, run on the pool within the deadline.
    bool runWindow(const std::shared_ptr<Sweep>& sweep, std::string& rows);
    // Answers 401 when the request lacks the token.
    bool refused(const httplib::Request& req, httplib::Response& res) const;

    Options options_;
    std::optional<std::string> token_;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<WorkerPool> pool_;
};

// Equal bytes, in a time that does not depend on where they differ.
bool sameToken(std::string_view a, std::string_view b);

}  // namespace server
