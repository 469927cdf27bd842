// The game's random draws: the same seed gives the same game (what every test relies on), and the game itself,
// which never seeds them, plays differently on every run.
#include "runtime/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<int64_t> draws(int n)
{
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(randomBetween(0, int64_t(1) << 40));
    return out;
}

TEST(RandomDraws, TheSameSeedGivesTheSameDrawsWithinTheBounds)
{
    random_seed(7);
    std::vector<int64_t> first = draws(16);
    random_seed(7);
    EXPECT_EQ(draws(16), first);
    random_seed(8);
    EXPECT_NE(draws(16), first);

    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        int64_t v = randomBetween(5, 1);   // bounds in either order, both included
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        low |= v == 1;
        high |= v == 5;
    }
    EXPECT_TRUE(low && high);
}

std::string drawsOfAFreshProgram()
{
    std::string out;
    FILE *p = popen(CRV_BINARY_DIR "/tests/crv_print_draws", "r");
    if (!p)
        return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    EXPECT_EQ(pclose(p), 0);
    return out;
}

TEST(RandomDraws, EveryRunOfTheGameDrawsDifferently)
{
    std::string first = drawsOfAFreshProgram(), second = drawsOfAFreshProgram();
    ASSERT_FALSE(first.empty()) << "the draw printer did not run";
    EXPECT_NE(first, second) << "two runs drew the same: the game would be the same every run";
}

} // namespace
