// The speech history viewer: every line the game has said, as a menu the player reads by moving through it.
#include "brix/speech_history.h"

#include "brix/speech.h"
#include "brix/startup.h"
#include "menu/audio_menu.h"

// Every line is selectable, so Return on any of them leaves the history; the player reads by moving through it.
// An empty history is not shown: a menu of no lines has nothing to choose and no key that leaves it, so the
// player is told instead. A close request on the window ends the program, as it does everywhere in a game.
void showSpeechHistory()
{
    if (speechHistory.empty()) {
        speak("The speech history is empty.");
        return;
    }
    clearMenu();
    for (const std::string &line : speechHistory)
        addMenuItem(line, "", 1);
    if (runMenu("Speech History", "menuclick.ogg", "menuenter.ogg", "") == 0)
        endProgram();
}
