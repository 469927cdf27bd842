// The death report: the death sound, every sound freed, and the game's statistics in the text window.
#include "brix/death_report.h"

#include "brix/game.h"
#include "brix/settings.h"
#include "progtools/text_window.h"
#include "runtime/clock.h"
#include "runtime/sound_engine.h"
#include "runtime/window.h"
#include "sound/game_sound.h"
#include "structs/game_state.h"
#include "time/duration_text.h"

#include <cmath>

// The time survived counts from the program's start, not the game's: a second game's report includes the first.
std::string deathReportText()
{
    return "You have died!\n"
           "You lasted For " + durationText(double(clockMs() - gameStartTime)) + "\n"
           "You were on level " + std::to_string(Enemy.level) + "\n"
           "Board length: " + std::to_string(maxpos) + "\n"
           "Jump time: " + std::to_string(jumptime) + "\n"
           "Speed: " + std::to_string(int64_t(std::nearbyint(stepDelay))) + "\n"
           "Enemy speed: " + std::to_string(Enemy.speed) + "\n"
           "\n"
           "Thanks For playing! Corvanta was made to be played by ear, and we hope to hear you on the board again.";
}

void deathReport()
{
    // The play time up to the death is kept, as when the player leaves with Escape: without this the next game
    // would start from the last save, up to five seconds earlier.
    updatePlayTime();
    saveSettings();
    // The death sound is heard whole before anything else happens; the desktop stays served meanwhile (the screen
    // reader may still be reading), but no event is taken.
    sound_play(playerDeathSound);
    while (sound_is_playing(playerDeathSound))
        sleepMs(5);
    snd_free(-1);   // the next game loads its sounds again
    textWindow("Corvanta Stats", "Text Area", deathReportText(), "Dismiss");
    useWindow(0);
}
