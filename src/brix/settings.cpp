#include "brix/settings.h"

#include "runtime/clock.h"
#include "runtime/preferences.h"
#include "structs/game_state.h"

std::string settingsPath()
{
    return configDir + "/crv.ini";
}

static void openSettingsFile()
{
    std::string path = settingsPath();
    if (fileSize(path) == -1)
        createPreferences(path);
    else
        openPreferences(path);
}

void loadSettings()
{
    openSettingsFile();
    playtime = readPreferenceInt("playtime", 0);
    closePreferences();   // on a first run this writes the file with its first line only
    playtimeBase = clockMs() - playtime;
}

void saveSettings()
{
    openSettingsFile();
    writePreferenceInt("playtime", playtime);
    closePreferences();
}
