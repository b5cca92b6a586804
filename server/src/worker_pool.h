#pragma once
// The calculations run here, on a fixed number of workers apart from the threads
// that read and write the connections. At most `queue` jobs wait for a worker; a job
// beyond that is refused at once (the client is told to come back later). A job
// whose client stopped waiting is marked cancelled: a waiting one is dropped, a
// running one sees the flag through its progress hook and stops.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class Job {
public:
    explicit Job(std::function<void(const std::atomic<bool>& cancel)> work) : work_(std::move(work)) {}

    void run();
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::function<void(const std::atomic<bool>&)> work_;
    std::atomic<bool> cancelled_{false};
};

class WorkerPool {
public:
    WorkerPool(unsigned workers, std::size_t queue);
    ~WorkerPool();  // finishes the jobs taken, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when `queue` jobs already wait.
    bool submit(std::shared_ptr<Job> job);

    unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

    // What the pool holds now, as /api/health reports it: jobs a worker runs, jobs
    // waiting for one.
    struct Load {
        std::size_t running = 0;
        std::size_t queued = 0;
    };
    Load load();

private:
    void loop();

    std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable jobsChanged_;
    std::deque<std::shared_ptr<Job>> waiting_;
    bool stopping_ = false;
    std::size_t idle_ = 0;  // workers waiting for a job
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace server
