// brix/death_report.h — what the player gets when they die: the death sound, then the game's statistics to read
// in a window of their own; the main menu follows.
#pragma once

#include <string>

// The play time is saved, the death sound plays to its end (nothing else happens meanwhile), every sound is
// freed and the statistics are shown until the player dismisses them. The caller then shows the main menu.
void deathReport();
std::string deathReportText();   // the statistics, one line each, as the death report shows them now
