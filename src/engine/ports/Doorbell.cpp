/*
 * Puts a thread to sleep on a 32-bit word and wakes it, with futex system calls on Linux and a
 * short sleep elsewhere.
 */
#include "engine/ports/Doorbell.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if defined(__linux__)
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tq {

void SystemFutex::wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, Nanos timeoutNs)
{
#if defined(__linux__)
    timespec ts{};
    timespec* tsp = nullptr;
    if (timeoutNs >= 0) {
        ts.tv_sec = static_cast<time_t>(timeoutNs / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(timeoutNs % 1'000'000'000);
        tsp = &ts;
    }
    // The kernel compares the word with expected before it sleeps, so a ring that came first makes
    // this return at once.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, tsp, nullptr, 0);
#else
    (void)word;
    (void)expected;
    // Capped at 1 ms because wake() does nothing here: a timeout of 5,000,000 ns asks for
    // 1,000,000.
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(timeoutNs >= 0 ? std::min<Nanos>(timeoutNs, 1'000'000) : 1'000'000));
#endif
}

void SystemFutex::wake(std::atomic<std::uint32_t>& word)
{
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
    (void)word;
#endif
}

} // namespace tq
