#pragma once
// Independent cases (sweep rows, grid points) run on several threads, their results
// handed on in input order. Work goes in windows: a window of cases is read, run on
// every thread and written before the next one is read, so memory stays bounded
// whatever the number of cases.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace common {

// The threads a sweep uses when the user names none: every core.
inline unsigned defaultJobs()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// How much a window holds at most: `items` cases, and cases whose weights (say
// their bytes) add up to `weight` — a window always takes one case, however heavy.
struct WindowLimit {
    std::size_t items = 1;
    std::size_t weight = std::size_t(-1);
};

// next() yields std::optional<Item>, empty when the cases are done; work(const Item&)
// returns a Result and must be safe to call from several threads at once;
// emit(Item&, Result&) runs on the calling thread, in input order, and may return
// false to stop the run there; weigh(const Item&) gives a case's weight against the
// window's limit. With jobs <= 1 everything runs on the calling thread, one case after
// the other. When the system refuses a thread, the window runs on those it has (at
// least the calling thread). An exception from work() ends the run once the window's
// threads are joined, and is thrown again on the calling thread.
template <class Next, class Work, class Emit, class Weigh>
void runInOrder(unsigned jobs, WindowLimit limit, Weigh&& weigh, Next&& next, Work&& work, Emit&& emit)
{
    using Item = typename std::invoke_result_t<Next&>::value_type;
    using Result = std::invoke_result_t<Work&, const Item&>;
    auto emitted = [&](Item& item, Result& result) {
        if constexpr (std::is_same_v<std::invoke_result_t<Emit&, Item&, Result&>, bool>)
            return emit(item, result);
        else {
            emit(item, result);
            return true;
        }
    };
    const std::size_t window = std::max<std::size_t>(limit.items, 1);
    if (jobs <= 1) {
        while (auto item = next()) {
            Result r = work(*item);
            if (!emitted(*item, r))
                return;
        }
        return;
    }
    std::vector<Item> items;
    std::vector<std::optional<Result>> results;
    for (;;) {
        items.clear();
        std::size_t weight = 0;
        while (items.size() < window && (items.empty() || weight < limit.weight)) {
            auto item = next();
            if (!item)
                break;
            weight += weigh(*item);
            items.push_back(std::move(*item));
        }
        if (items.empty())
            return;
        results.assign(items.size(), std::nullopt);
        std::atomic<std::size_t> cursor{0};
        std::exception_ptr thrown;
        std::mutex thrownMutex;
        auto drain = [&] {
            try {
                for (std::size_t i; (i = cursor.fetch_add(1)) < items.size();)
                    results[i].emplace(work(items[i]));
            } catch (...) {
                cursor.store(items.size());
                std::lock_guard lock(thrownMutex);
                if (!thrown)
                    thrown = std::current_exception();
            }
        };
        const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, items.size()));
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t) {
            try {
                pool.emplace_back(drain);
            } catch (const std::system_error&) {
                jobs = t;  // the system gives no more: later windows ask for no more either
                break;
            } catch (const std::bad_alloc&) {  // no memory left for another thread's state
                jobs = t;
                break;
            }
        }
        drain();
        for (auto& th : pool)
            th.join();
        if (thrown)
            std::rethrow_exception(thrown);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!emitted(items[i], *results[i]))
                return;
    }
}

// The same with at most `window` cases a window, whatever they weigh.
template <class Next, class Work, class Emit>
void runInOrder(unsigned jobs, std::size_t window, Next&& next, Work&& work, Emit&& emit)
{
    using Item = typename std::invoke_result_t<Next&>::value_type;
    runInOrder(
        jobs, WindowLimit{window}, [](const Item&) { return std::size_t(0); }, std::forward<Next>(next),
        std::forward<Work>(work), std::forward<Emit>(emit));
}

}  // namespace common
