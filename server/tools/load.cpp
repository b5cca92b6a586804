// process-heat-load: load, slow-client and throughput figures of a running
// process-heat-server, on loopback only.
//
//   process-heat-load load  PORT CLIENTS SECONDS   keep-alive clients mixing the calls
//                                                  of both programs; counts by status,
//                                                  p50 and p99 latency
//   process-heat-load slow  PORT SLOW SECONDS      SLOW connections sending one byte a
//                                                  second; a normal client's latency
//                                                  before and meanwhile
//   process-heat-load bench SERVER THREADS SECONDS requests a second in-process and
//                                                  through HTTP (SERVER started here
//                                                  with THREADS workers) for the
//                                                  everyday cooling and equal cases
//                                                  (asking for a browser's encodings),
//                                                  and a 2 000 m profile with and
//                                                  without compression, in alternating
//                                                  one-second rounds over about
//                                                  SECONDS each
//   process-heat-load idle  SERVER N SECONDS       the resident memory of SERVER
//                                                  (started here) before and with N
//                                                  idle connections held SECONDS,
//                                                  and whether a normal request is
//                                                  answered meanwhile
//
// Exit status 1 when an answer other than 200 (or 503 under load) came back, or a
// request got no answer at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "tolvane1/request.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kCooling =
    R"j({"inputs":{"Txttin":"300","txtTw":"20","txtu":"10","txtw":"3","txtL1":"100","txtd1":"0.2",)j"
    R"j("txtb":"0.005","txtb1":"0.05","txtb2":"0.03","Combo1":"保温材料硅酸铝","Combo2":"保温材料石棉(580)"}})j";
const char* const kDesign =
    R"j({"inputs":{"1001":"80","1002":"50","1003":"20000","1004":"20","1005":"40","1022":"3000","1023":"100",)j"
    R"j("1026":"5","1028":"45"}})j";

const std::vector<tolvane1::FieldSetting> kEveryday = {{"Txttin", "300"},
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

struct Call {
    const char* path;
    const char* body;  // nullptr: GET
};

// The mix: both pipe calculations, a click of the exchanger, a one-field text, health.
const Call kMix[] = {
    {"/api/tolvane1/cooling", kCooling},
    {"/api/tolvane1/equal", kCooling},
    {"/api/second/click", kDesign},
    {"/api/tolvane1/cooling.txt?Txttin=300&txtTw=20&txtu=10&txtw=3&txtL1=100&txtd1=0.2&txtb=0.005&txtb1=0.05&"
     "txtb2=0.03&Combo1=%E4%BF%9D%E6%B8%A9%E6%9D%90%E6%96%99%E7%A1%85%E9%85%B8%E9%93%9D&field=txtQ1",
     nullptr},
    {"/api/health", nullptr},
};

double percentile(std::vector<double>& v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

struct Tally {
    std::mutex mutex;
    std::map<int, long long> statuses;          // -1: no answer
    std::map<std::string, long long> failures;  // why there was no answer
    std::vector<double> ms;
};

// Keep-alive clients sending `calls` in turn until `until`.
void drive(int port, int clients, Clock::time_point until, const std::vector<Call>& calls, Tally& tally)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            httpc::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_read_timeout(60, 0);
            std::map<int, long long> statuses;
            std::map<std::string, long long> failures;
            std::vector<double> ms;
            for (std::size_t k = static_cast<std::size_t>(i); Clock::now() < until; ++k) {
                const Call& call = calls[k % calls.size()];
                const auto start = Clock::now();
                const auto res = call.body ? c.Post(call.path, call.body, "application/json") : c.Get(call.path);
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                ++statuses[res ? res->status : -1];
                if (!res)
                    ++failures[c.error()];
            }
            std::lock_guard lock(tally.mutex);
            for (auto [s, n] : statuses)
                tally.statuses[s] += n;
            for (const auto& [why, n] : failures)
                tally.failures[why] += n;
            tally.ms.insert(tally.ms.end(), ms.begin(), ms.end());
        });
    for (std::thread& t : threads)
        t.join();
}

int load(int port, int clients, int seconds)
{
    Tally tally;
    const auto start = Clock::now();
    drive(port, clients, start + std::chrono::seconds(seconds), std::vector<Call>(std::begin(kMix), std::end(kMix)),
          tally);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    long long total = 0, bad = 0, unanswered = 0;
    for (auto [s, n] : tally.statuses) {
        total += n;
        if (s == -1)
            unanswered += n;
        else if (s != 200 && s != 503)
            bad += n;
    }
    std::printf("load: %d keep-alive clients, %.1f s, %lld requests (%.0f/s)\n", clients, elapsed, total,
                static_cast<double>(total) / elapsed);
    for (auto [s, n] : tally.statuses)
        std::printf("  status %d: %lld\n", s, n);
    for (const auto& [why, n] : tally.failures)
        std::printf("  no answer (%s): %lld\n", why.c_str(), n);
    std::printf("  latency p50 %.2f ms, p99 %.2f ms\n", percentile(tally.ms, 0.50), percentile(tally.ms, 0.99));
    return bad == 0 && unanswered == 0 ? 0 : 1;
}

// The latency of one normal client sending the everyday cooling case for `seconds`.
double normalLatency(int port, int seconds, bool& ok)
{
    Tally tally;
    drive(port, 1, Clock::now() + std::chrono::seconds(seconds), {{"/api/tolvane1/cooling", kCooling}}, tally);
    ok = tally.statuses.size() == 1 && tally.statuses.count(200) == 1;
    return percentile(tally.ms, 0.50);
}

int slow(int port, int connections, int seconds)
{
    bool okBefore = false, okDuring = false;
    const double before = normalLatency(port, 2, okBefore);
    std::atomic<bool> stop{false};
    std::thread slowpokes([&] {
        std::vector<int> fds;
        for (int i = 0; i < connections; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                fds.push_back(fd);
            else
                close(fd);
        }
        const std::string request = "POST /api/tolvane1/cooling HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n";
        for (std::size_t k = 0; !stop; ++k) {
            for (int fd : fds)
                (void)!send(fd, &request[k % request.size()], 1, MSG_NOSIGNAL);
            for (int i = 0; i < 10 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A connection the server cut reads as ended (or reset).
        std::size_t cut = 0;
        for (int fd : fds) {
            char byte;
            const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                ++cut;
            close(fd);
        }
        std::printf("slow: %zu connections sending one byte a second, %zu of them cut by the server\n", fds.size(),
                    cut);
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double during = normalLatency(port, seconds, okDuring);
    stop = true;
    slowpokes.join();
    std::printf("slow: normal client p50 %.2f ms alone, %.2f ms beside the slow connections\n", before, during);
    return okBefore && okDuring ? 0 : 1;
}

// In-process: `threads` threads running the calculation for `seconds`.
double inProcessRate(tolvane1::CalculationKind kind, int threads, int seconds)
{
    std::atomic<long long> done{0};
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            long long n = 0;
            while (Clock::now() < until) {
                (void)tolvane1::runRequest(tolvane1::Request{kind, kEveryday, {}});
                ++n;
            }
            done += n;
        });
    for (std::thread& t : pool)
        t.join();
    return static_cast<double>(done) / seconds;
}

// Throughput is compared at saturation on both sides: in-process every thread
// calculates all the time, so over HTTP there are clients enough that the server,
// not a client waiting for its answer, sets the pace (with four per worker the
// server still idles between a request's hand-offs; beyond sixteen nothing changes).
constexpr int kConnectionsPerWorker = 16;

// What a program printed on its standard output (at most 1 MiB), and whether it exited 0.
bool runProgram(const std::vector<std::string>& args, std::string& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0 && out.size() < (1u << 20))
            out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Through HTTP, by wrk (one thread, `clients` keep-alive connections, POSTing the
// everyday case to `path` for `seconds`): its requests a second; ok when every answer
// was 200 and no connection failed.
double httpRate(int port, const char* path, int clients, int seconds, const std::string& script, bool& ok)
{
    std::string out;
    const bool ran = runProgram({"wrk", "-t1", "-c" + std::to_string(clients), "-d" + std::to_string(seconds) + "s",
                                 "-s", script, "http://127.0.0.1:" + std::to_string(port) + path},
                                out);
    const std::size_t at = out.find("Requests/sec:");
    ok = ran && at != std::string::npos && out.find("Non-2xx") == std::string::npos &&
         out.find("Socket errors") == std::string::npos;
    if (!ok)
        std::fprintf(stderr, "wrk: %s\n", ran ? out.c_str() : "did not run (is wrk installed?)");
    return at == std::string::npos ? 0 : std::atof(out.c_str() + at + std::strlen("Requests/sec:"));
}

// What Chromium asks for.
const char* const kBrowserEncodings = "gzip, deflate, br, zstd";

// The everyday case on a 2 000 m pipe: a profile long enough to be worth compressing.
std::string longProfileBody()
{
    std::string body = kCooling;
    const std::string length = "\"txtL1\":\"100\"";
    body.replace(body.find(length), length.size(), "\"txtL1\":\"2000\"");
    return body;
}

// wrk's script: POST `body`, asking for a browser's encodings or for none.
bool writeWrkScript(const std::string& path, const std::string& body, bool browser)
{
    std::ofstream out(path);
    out << "wrk.method = \"POST\"\n"
        << "wrk.headers[\"Content-Type\"] = \"application/json\"\n";
    if (browser)
        out << "wrk.headers[\"Accept-Encoding\"] = \"" << kBrowserEncodings << "\"\n";
    out << "wrk.body = [==[" << body << "]==]\n";
    out.close();
    return static_cast<bool>(out);
}

// The server started on a free loopback port with `args`, its standard error in `log`:
// its process and port (0 when it did not start within 5 s).
std::pair<pid_t, int> startServer(const std::string& server, const std::vector<std::string>& args,
                                  const std::string& log)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(log.c_str(), "w", stderr))
            _exit(126);
        std::vector<std::string> all = {server, "--listen", "127.0.0.1:0"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(server.c_str(), argv.data());
        _exit(127);
    }
    int port = 0;
    for (int i = 0; i < 500 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        constexpr std::string_view kListening = "listening on http://127.0.0.1:";
        if (const std::size_t at = text.find(kListening); at != std::string::npos)
            port = std::atoi(text.c_str() + at + kListening.size());
    }
    return {pid, port};
}

// The resident memory of a process, KiB (VmRSS); -1 when it cannot be read.
long residentKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    return -1;
}

// The server's memory before and with `n` idle connections (opened, nothing sent),
// held `seconds` before the second look.
int idle(const std::string& server, int n, int seconds)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < rlim_t(n) + 64) {
        std::fprintf(stderr, "process-heat-load: %d connections need more open files than the limit %llu\n", n,
                     static_cast<unsigned long long>(files.rlim_cur));
        return 1;
    }
    char scratch[] = "/tmp/process-heat-load-XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("process-heat-load: scratch folder");
        return 1;
    }
    const std::string log = std::string(scratch) + "/server.log";
    const std::string cap = std::to_string(n + 10);
    const std::string wait = std::to_string(seconds + 60);
    const auto [pid, port] = startServer(server,
                                         {"--max-connections", cap, "--max-connections-per-client", cap,
                                          "--head-seconds", wait, "--keep-alive-seconds", wait},
                                         log);
    int status = port ? 0 : 1;
    if (status == 0) {
        httpc::Client c("127.0.0.1", port);
        const bool first = c.Get("/api/health").has_value();  // the server as it serves
        const long before = residentKiB(pid);
        std::vector<int> open;
        for (int i = 0; i < n; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                std::fprintf(stderr, "process-heat-load: connection %d: %s\n", i, std::strerror(errno));
                if (fd >= 0)
                    close(fd);
                status = 1;
                break;
            }
            open.push_back(fd);
        }
        // Answered after the connections before it were taken in.
        const auto health = c.Get("/api/health");
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const long with = residentKiB(pid);
        const auto again = c.Get("/api/health");
        const bool ok = first && health && health->status == 200 && again && again->status == 200 && status == 0;
        std::printf(
            "idle %d connections: server RSS %ld KiB before, %ld KiB with them (%.1f KiB each), a normal "
            "request answered %s\n",
            static_cast<int>(open.size()), before, with,
            open.empty() ? 0.0 : double(with - before) / double(open.size()), ok ? "yes" : "NO");
        if (!ok)
            status = 1;
        for (const int fd : open)
            close(fd);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::remove(log.c_str());
    rmdir(scratch);
    return status;
}

int bench(const std::string& server, int threads, int seconds)
{
    // The server's log and wrk's script in a scratch folder of our own.
    char scratch[] = "/tmp/process-heat-load-XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("process-heat-load: scratch folder");
        return 1;
    }
    const std::string log = std::string(scratch) + "/server.log";
    const auto [pid, port] = startServer(server, {"--workers", std::to_string(threads), "--queue", "10000"}, log);
    const std::string script = std::string(scratch) + "/post.lua";
    const std::string plainProfile = std::string(scratch) + "/profile-plain.lua";
    const std::string browserProfile = std::string(scratch) + "/profile-browser.lua";
    int status = port && writeWrkScript(script, kCooling, true) &&
                         writeWrkScript(plainProfile, longProfileBody(), false) &&
                         writeWrkScript(browserProfile, longProfileBody(), true)
                     ? 0
                     : 1;
    // Several connections per worker keep every worker busy while answers travel.
    const struct {
        const char* name;
        tolvane1::CalculationKind kind;
        const char* path;
        double aim;
    } cases[] = {
        {"everyday 100 m cooling", tolvane1::CalculationKind::CoolingPipe, "/api/tolvane1/cooling", 0.90},
        {"everyday equal temperature", tolvane1::CalculationKind::EqualTemperature, "/api/tolvane1/equal", 0.30}};
    for (const auto& k : cases) {
        if (status != 0)
            break;
        // Alternating rounds, so that a change in the machine's other load touches both.
        double local = 0, http = 0;
        bool ok = true;
        const int rounds = std::max(1, seconds / 2);
        for (int r = 0; r < rounds; ++r) {
            bool roundOk = false;
            local += inProcessRate(k.kind, threads, 1) / rounds;
            http += httpRate(port, k.path, kConnectionsPerWorker * threads, 1, script, roundOk) / rounds;
            ok = ok && roundOk;
        }
        std::printf("bench %-28s %d threads: in-process %.0f/s, HTTP %.0f/s, %.0f %% (aim %.0f %%)%s\n", k.name,
                    threads, local, http, 100 * http / local, 100 * k.aim, ok ? "" : " ERRORS");
        if (!ok)
            status = 1;
    }
    // The long profile with and without compression, in alternating rounds.
    if (status == 0) {
        double plain = 0, compressed = 0;
        bool ok = true;
        const int rounds = std::max(1, seconds / 2);
        for (int r = 0; r < rounds; ++r) {
            bool plainOk = false, compressedOk = false;
            plain +=
                httpRate(port, "/api/tolvane1/profile", kConnectionsPerWorker * threads, 1, plainProfile, plainOk) /
                rounds;
            compressed += httpRate(port, "/api/tolvane1/profile", kConnectionsPerWorker * threads, 1, browserProfile,
                                   compressedOk) /
                          rounds;
            ok = ok && plainOk && compressedOk;
        }
        std::printf("bench %-28s %d threads: uncompressed %.1f/s, asking \"%s\" %.1f/s, %.2fx the time (aim 1.5x)%s\n",
                    "2 000 m profile", threads, plain, kBrowserEncodings, compressed,
                    compressed > 0 ? plain / compressed : 0.0, ok ? "" : " ERRORS");
        if (!ok)
            status = 1;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::remove(log.c_str());
    std::remove(script.c_str());
    std::remove(plainProfile.c_str());
    std::remove(browserProfile.c_str());
    rmdir(scratch);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: process-heat-load load|slow PORT N SECONDS | bench SERVER THREADS SECONDS\n"
                     "       process-heat-load idle SERVER N SECONDS\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int n = std::atoi(argv[3]);
    const int seconds = std::atoi(argv[4]);
    if (n < 1 || seconds < 1 || seconds > 600)
        return 2;
    if (mode == "bench")
        return bench(argv[2], n, seconds);
    if (mode == "idle")
        return idle(argv[2], n, seconds);
    const int port = std::atoi(argv[2]);
    if (mode == "load")
        return load(port, n, seconds);
    if (mode == "slow")
        return slow(port, n, seconds);
    return 2;
}
