// Saves the play time over and over through the game's own settings code, for the test that kills it mid-save:
// loads the total from the settings file in the folder given, then adds one and saves, and after each save has
// reached the disk prints the total it saved, one line each, until it is killed.
#include "brix/settings.h"
#include "runtime/preferences.h"
#include "structs/game_state.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    configDir = argv[1];
    loadSettings();
    for (;;) {
        ++playtime;
        saveSettings();
        if (!preferences_wait())
            return 1;
        std::printf("%lld\n", static_cast<long long>(playtime));
        std::fflush(stdout);
    }
}
