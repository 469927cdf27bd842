// Loading and saving the player's total play time in the settings file.
#include "brix/settings.h"

#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/preferences.h"
#include "runtime/sound_engine.h"
#include "structs/game_state.h"

#include <algorithm>
#include <cstdint>

std::string settingsPath()
{
    return configDir + "/crv.ini";
}

static void openSettingsFile()
{
    preferences_wait();   // a save still on its way to the disk decides whether the file is there
    std::string path = settingsPath();
    if (fileSize(path) == -1)
        createPreferences(path);
    else
        openPreferences(path);
}

// A play time no player can reach (over a hundred million years). A file that holds more, written by hand or
// damaged, reads as this limit, so the clock arithmetic on the total can never overflow.
constexpr int64_t PLAYTIME_LIMIT = int64_t(1) << 62;

void loadSettings()
{
    openSettingsFile();
    playtime = std::clamp(readPreferenceInt("playtime", 0), -PLAYTIME_LIMIT, PLAYTIME_LIMIT);
    // A volume edited by hand between the tens goes to the nearest ten, so F7 and F8 step through the tens.
    masterVolume = (std::clamp(readPreferenceInt("volume", 100), int64_t(0), int64_t(100)) + 5) / 10 * 10;
    snd_set_master_volume(double(masterVolume));
    closePreferences();   // on a first run this writes the file with its first line only
    playtimeBase = clockMs() - playtime;
}

// The file is flushed to the disk in the background, so that a slow disk never holds up a frame.
void saveSettings()
{
    openSettingsFile();
    writePreferenceInt("playtime", playtime);
    // A player who never changed the volume keeps the file as it always was.
    if (masterVolume != 100 || readPreferenceInt("volume", INT64_MIN) != INT64_MIN)
        writePreferenceInt("volume", masterVolume);
    closePreferencesInBackground();
}
