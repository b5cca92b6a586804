#include "worker_pool.h"

namespace server {

void Job::run()
{
    if (!cancelled())
        work_(cancelled_);
}

WorkerPool::WorkerPool(unsigned workers, std::size_t queue) : queueLimit_(queue)
{
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobsChanged_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

bool WorkerPool::submit(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() >= queueLimit_ + idle_)
            return false;
        waiting_.push_back(std::move(job));
    }
    jobsChanged_.notify_one();
    return true;
}

void WorkerPool::loop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            jobsChanged_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            --idle_;
            if (waiting_.empty())
                return;  // stopping, nothing left
            job = std::move(waiting_.front());
            waiting_.pop_front();
            ++running_;
        }
        job->run();
        std::lock_guard lock(mutex_);
        --running_;
    }
}

WorkerPool::Load WorkerPool::load()
{
    std::lock_guard lock(mutex_);
    return {running_, waiting_.size()};
}

}  // namespace server
