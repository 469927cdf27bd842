#include "brix/speech_history.h"

#include "brix/speech.h"
#include "menu/audio_menu.h"

// Every line is selectable, so Return on any of them leaves the history; the player reads by moving through it.
void showSpeechHistory()
{
    clearMenu();
    for (const std::string &line : speechHistory)
        addMenuItem(line, "", 1);
    runMenu("Speech History", "menuclick.ogg", "menuenter.ogg", "");
}
