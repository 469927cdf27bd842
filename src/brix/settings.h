// brix/settings.h — the total play time kept in the settings file between runs.
#pragma once

#include <string>

std::string settingsPath();   // configDir + "/crv.ini"
void loadSettings();          // playtime from the file; the game's play-time clock continues from it
void saveSettings();          // playtime into the file (a failed save is silent; the game goes on)
