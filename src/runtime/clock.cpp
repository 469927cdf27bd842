// The monotonic millisecond clock (or a fake one for tests), waiting, and the random draws.
#include "runtime/clock.h"

#include "runtime/internal/clock_wait.h"

#include <random>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace {

// Keeps one shared state for the millisecond clock, waiting and the random draws. clockMs reads
// the monotonic clock relative to its first reading, or returns the fake value after
// clock_use_fake; sleepMs moves the fake clock on and tells the observer, or else hands the wait
// to an installed waiter or nanosleep. Draws come from one engine, seeded from system entropy at
// static initialisation unless random_seed reseeds it.
int64_t monotonicNs();

// The game draws from the system's entropy, so no two runs play alike; only tests seed the draws.
uint64_t systemSeed()
{
    uint64_t seed = 0;
    // A short or failed read falls back to monotonic time mixed with the pid in the upper 32 bits.
    if (getrandom(&seed, sizeof seed, 0) == ssize_t(sizeof seed))
        return seed;
    return uint64_t(monotonicNs()) ^ (uint64_t(getpid()) << 32);
}

struct ClockState {
    bool started = false;
    int64_t originNs = 0;
    bool fake = false;
    int64_t fakeMs = 0;
    std::mt19937_64 engine{systemSeed()};
    void (*waiter)(int64_t ms) = nullptr;
    void (*fakeSleepObserver)(int64_t ms) = nullptr;
};
ClockState clk;

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

int64_t clockMs()
{
    if (clk.fake)
        return clk.fakeMs;
    // The origin is fixed by the first real reading, so that reading returns 0.
    if (!clk.started) {
        clk.started = true;
        clk.originNs = monotonicNs();
    }
    return (monotonicNs() - clk.originNs) / 1000000;
}

void clock_use_fake(int64_t startMs)
{
    clk.fake = true;
    clk.fakeMs = startMs;
}

void clock_advance(int64_t ms)
{
    // Zero or negative steps are ignored, so the fake clock never runs back.
    if (clk.fake && ms > 0)
        clk.fakeMs += ms;
}

void clock_use_real()
{
    clk.fake = false;
}

bool clock_is_fake()
{
    return clk.fake;
}

void sleepMs(int64_t ms)
{
    if (ms <= 0)
        return;
    if (clk.fake) {
        clk.fakeMs += ms;
        if (clk.fakeSleepObserver)
            clk.fakeSleepObserver(ms);
        return;
    }
    if (clk.waiter) {
        clk.waiter(ms);
        return;
    }
    // For example, 1500 ms splits into 1 s and 500000000 ns.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // nanosleep stores the time still left in ts, so each retry waits only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void clock_on_fake_sleep(void (*observer)(int64_t ms))
{
    clk.fakeSleepObserver = observer;
}

void clock_set_waiter(void (*wait)(int64_t ms))
{
    clk.waiter = wait;
}

int64_t randomBetween(int64_t low, int64_t high)
{
    if (low > high)
        std::swap(low, high);
    std::uniform_int_distribution<int64_t> dist(low, high);
    return dist(clk.engine);
}

void random_seed(uint64_t seed)
{
    clk.engine.seed(seed);
}
