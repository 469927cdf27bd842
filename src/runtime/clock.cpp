#include "runtime/clock.h"

#include <random>
#include <time.h>

namespace {

struct ClockState {
    bool started = false;
    int64_t originNs = 0;
    bool fake = false;
    int64_t fakeMs = 0;
    std::mt19937_64 engine{0x43525621u};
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
