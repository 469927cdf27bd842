// time/duration_text.h — how long something lasted, in words, as the game says it: "1 hour, 2 minutes, 3 seconds".
#pragma once

#include <string>

// Names the years, weeks, days, hours, minutes and seconds of a duration in ms that are not zero, largest first.
// Each part is counted from the whole duration on its own: weeks wrap at 52 although a year has 365 days, so
// 52 weeks name nothing and 364 days nothing either. Every part but the seconds ends in ", " even when it is the
// last one ("1 minute, "). Under a second, negative, endless and not-a-number durations give "".
std::string durationText(double ms);
