#pragma once
// Independent cases (sweep rows, grid points) run on several threads, their results
// handed on in input order. Work goes in windows: a window of cases is read, run on
// every thread and written before the next one is read, so memory stays bounded
// whatever the number of cases.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace common {

// The threads a sweep uses when the user names none: every core.
inline unsigned defaultJobs()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// next() yields std::optional<Item>, empty when the cases are done; work(const Item&)
// returns a Result and must be safe to call from several threads at once;
// emit(Item&, Result&) runs on the calling thread, in input order. With jobs <= 1
// everything runs on the calling thread, one case after the other.
template <class Next, class Work, class Emit>
void runInOrder(unsigned jobs, std::size_t window, Next&& next, Work&& work, Emit&& emit)
{
    using Item = typename std::invoke_result_t<Next&>::value_type;
    using Result = std::invoke_result_t<Work&, const Item&>;
    if (window == 0) window = 1;
    if (jobs <= 1) {
        while (auto item = next()) {
            Result r = work(*item);
            emit(*item, r);
        }
        return;
    }
    std::vector<Item> items;
    std::vector<std::optional<Result>> results;
    for (;;) {
        items.clear();
        while (items.size() < window) {
            auto item = next();
            if (!item) break;
            items.push_back(std::move(*item));
        }
        if (items.empty()) return;
        results.assign(items.size(), std::nullopt);
        std::atomic<std::size_t> cursor{0};
        auto drain = [&] {
            for (std::size_t i; (i = cursor.fetch_add(1)) < items.size();) results[i].emplace(work(items[i]));
        };
        const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, items.size()));
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(drain);
        drain();
        for (auto& th : pool) th.join();
        for (std::size_t i = 0; i < items.size(); ++i) emit(items[i], *results[i]);
    }
}

}  // namespace common
