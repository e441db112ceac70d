#pragma once

// Work shared by two threads.

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

namespace kest4 {

// Runs `work` for each of `pieces` pieces, on this thread and, when one can
// be started, on a second, each taking the next piece left. What one throws
// (most often: not enough memory) stops both and is thrown again here, once
// both are done.
template <class Work> void onTwoThreads(std::size_t pieces, Work &&work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&] {
        try {
            for (std::size_t k; (k = next++) < pieces;)
                work(k);
        } catch (...) {
            next = pieces;
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::thread helper;
    try {
        helper = std::thread(run);
    } catch (const std::exception &) {
        // No second thread: this one does every piece.
    }
    run();
    if (helper.joinable())
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kest4
