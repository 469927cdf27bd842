// Prints a few of the game's random draws as a fresh program makes them, unseeded, for the test that two runs of
// the game do not play alike.
#include "runtime/clock.h"

#include <cstdio>

int main()
{
    for (int i = 0; i < 4; ++i)
        std::printf("%lld ", static_cast<long long>(randomBetween(0, int64_t(1) << 40)));
    std::printf("\n");
    return 0;
}
