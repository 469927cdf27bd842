// brix/settings.h — the total play time and the master volume kept in the settings file between runs.
#pragma once

#include <string>

std::string settingsPath();   // configDir + "/crv.ini"
void loadSettings();          // playtime and the master volume from the file; the play-time clock continues
void saveSettings();          // playtime (and the master volume once changed) into the file (a failed save is
                              // silent; the game goes on)
