// Saves the play time over and over through the game's own settings code, for the test that kills it mid-save:
// loads the total from the settings file in the folder given, then adds one and saves, and after each save has
// reached the disk prints the total it saved, one line each, until it is killed.
//   crv_settings_saver DIR          as above
//   crv_settings_saver DIR hold     prints "pid N" first; then its first save makes its new file beside the settings
//                                   file and stops there, before that file takes the old one's place, as on a disk
//                                   that never answers: a kill from now on lands in the middle of a save
#include "brix/settings.h"
#include "runtime/preferences.h"
#include "runtime/preferences_testing.h"
#include "structs/game_state.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    const bool hold = argc == 3 && std::strcmp(argv[2], "hold") == 0;
    if (argc != 2 && !hold)
        return 2;
    configDir = argv[1];
    loadSettings();
    if (hold) {
        std::printf("pid %ld\n", static_cast<long>(getpid()));
        std::fflush(stdout);
        preferences_hold_saves(10 * 60 * 1000);   // far longer than the test waits for it
    }
    for (;;) {
        ++playtime;
        saveSettings();
        if (!preferences_wait())
            return 1;
        std::printf("%lld\n", static_cast<long long>(playtime));
        std::fflush(stdout);
    }
}
