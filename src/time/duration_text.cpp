// Durations in words: 1 hour, 2 minutes, 3 seconds.
#include "time/duration_text.h"

#include <cmath>
#include <cstdio>

namespace {

struct DurationUnit {
    const char *one;
    const char *many;
};

// A whole number of any size as plain digits: counts are whole doubles and the years of a huge duration do not
// fit any integer type.
void appendCount(std::string &text, double count, const DurationUnit &unit)
{
    if (!(count > 0))
        return;
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", count);
    text += digits;
    text += count == 1 ? unit.one : unit.many;
}

} // namespace

std::string durationText(double ms)
{
    if (!std::isfinite(ms))
        return "";
    const double seconds = std::floor(std::fmod(ms / 1000, 60));
    const double minutes = std::floor(std::fmod(ms / 60000, 60));
    const double hours = std::floor(std::fmod(ms / 3600000, 24));
    const double days = std::floor(std::fmod(ms / 86400000, 7));
    const double weeks = std::floor(std::fmod(ms / 604800000, 52));
    const double years = std::floor(ms / 1000 / 60 / 60 / 24 / 365);

    std::string text;
    appendCount(text, years, {" year, ", " years, "});
    appendCount(text, weeks, {" week, ", " weeks, "});
    appendCount(text, days, {" day, ", " days, "});
    appendCount(text, hours, {" hour, ", " hours, "});
    appendCount(text, minutes, {" minute, ", " minutes, "});
    appendCount(text, seconds, {" second", " seconds"});
    return text;
}
