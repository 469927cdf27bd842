// Durations in words, as the main menu, the death report and the game's time keys say them.
#include "time/duration_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DurationCase {
    const char *name;
    double ms;
    const char *text;
};

// Units in milliseconds, built up from the second; a year here is a flat 365 days.
constexpr double second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour, week = 7 * day,
                 year = 365 * day;

// Taken together, the rows show that anything under a second, negative, not a number or infinite
// gives empty text. Units with a count of zero are left out with no gap, as in day + 5 s giving "1
// day, 5 seconds". Text whose seconds are zero keeps a trailing ", ", as in 60000 ms giving "1
// minute, " while 61000 ms gives "1 minute, 1 second".
const DurationCase durationCases[] = {
    {"nothing", 0, ""},
    {"under a second", 999, ""},
    {"negative", -5000, ""},
    {"a year back", -year, ""},
    {"one second", 1000, "1 second"},
    {"part seconds round down", 1999, "1 second"},
    {"two seconds", 2000, "2 seconds"},
    {"just under a minute", 59999, "59 seconds"},
    {"a minute keeps its comma", 60000, "1 minute, "},
    {"two minutes keep theirs", 2 * minute, "2 minutes, "},
    {"minute and second", 61000, "1 minute, 1 second"},
    {"just under two minutes", 119999, "1 minute, 59 seconds"},
    {"an hour alone", hour, "1 hour, "},
    {"hour, minutes, seconds", 3723000, "1 hour, 2 minutes, 3 seconds"},
    {"one of each below a week", 90061000, "1 day, 1 hour, 1 minute, 1 second"},
    {"a skipped unit leaves no gap", day + 5 * second, "1 day, 5 seconds"},
    {"six days, 23 hours", 6 * day + 23 * hour, "6 days, 23 hours, "},
    {"one week", week, "1 week, "},
    {"eight days", 691200000, "1 week, 1 day, "},
    {"51 weeks", 51 * week, "51 weeks, "},
    {"52 weeks name nothing", 52 * week, ""},
    {"364 days name nothing", 31449600000, ""},
    {"365 days", 31536000000, "1 year, 1 day, "},
    {"53 weeks: a year and the wrapped week", 53 * week, "1 year, 1 week, "},
    {"two years", 2 * year, "2 years, 2 days, "},
    {"a thousand years", 1000 * year, "1000 years, 38 weeks, 6 days, "},
    // 2^63 ms; the seconds are those of the rounded double (whole-number arithmetic would give 55)
    {"the longest total the game keeps", double(std::numeric_limits<int64_t>::max()),
     "292471208 years, 3 days, 7 hours, 12 minutes, 56 seconds"},
    {"not a number", std::nan(""), ""},
    {"endless", std::numeric_limits<double>::infinity(), ""},
};

TEST(DurationText, Cases)
{
    // One plain loop over the table; the streamed name and millisecond value show which row
    // failed.
    for (const DurationCase &c : durationCases)
        EXPECT_EQ(durationText(c.ms), c.text) << c.name << " (" << c.ms << " ms)";
}

} // namespace
