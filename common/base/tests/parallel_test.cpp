/*
 * Checks common::runInOrder, which draws items from a producer until it returns nullopt, works on
 * them with several threads, and passes each item with its result to a consumer in input order.
 * The producers and consumers here change captured counters without a lock, while the work
 * function that records thread ids takes a mutex.
 */
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/parallel.h"

namespace {

// Cases of very different cost finish out of order; the output must not.
TEST(RunInOrder, KeepsInputOrderWhateverTheThreadsAndWindow)
{
    for (unsigned jobs : {1u, 2u, 4u, 7u}) {
        // The windows include one smaller than most thread counts and one larger than the 50
        // items.
        for (std::size_t window : {1u, 3u, 64u}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + " window " + std::to_string(window));
            int n = 0;
            std::vector<int> seen;
            common::runInOrder(
                jobs, window, [&]() -> std::optional<int> { return n < 50 ? std::optional<int>(n++) : std::nullopt; },
                [](const int& i) {
                    // Item 0 sleeps while 1 to 6 do not, so with a wide window later results are
                    // ready first and have to wait for it.
                    if (i % 7 == 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return i * i;
                },
                [&](int& i, int& r) {
                    EXPECT_EQ(r, i * i);
                    seen.push_back(i);
                });
            ASSERT_EQ(seen.size(), 50u);
            for (int i = 0; i < 50; ++i)
                EXPECT_EQ(seen[i], i);
        }
    }
}

TEST(RunInOrder, UsesSeveralThreadsAndReadsNoFurtherThanOneWindowAhead)
{
    std::mutex m;
    std::set<std::thread::id> workers;
    int produced = 0, emitted = 0, maxAhead = 0;
    common::runInOrder(
        4, 8,
        [&]() -> std::optional<int> {
            if (produced == 100)
                return std::nullopt;
            // The gap is measured before the new item is counted, so 8 means that eight earlier
            // items were still waiting to be emitted.
            maxAhead = std::max(maxAhead, produced - emitted);
            return produced++;
        },
        [&](const int& i) {
            // Without the pause one thread could finish all the items before another starts, and
            // the check for several workers would fail.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(m);
            workers.insert(std::this_thread::get_id());
            return i;
        },
        [&](int&, int&) { ++emitted; });
    EXPECT_EQ(emitted, 100);
    EXPECT_LE(maxAhead, 8);
    EXPECT_GT(workers.size(), 1u);
}

TEST(RunInOrder, NoCasesRunsNothing)
{
    int calls = 0;
    common::runInOrder(
        3, 4, []() -> std::optional<int> { return std::nullopt; }, [&](const int&) { return ++calls; },
        [&](int&, int&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
