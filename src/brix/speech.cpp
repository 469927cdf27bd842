// speak: the one way the game says something in words, and the history of everything it said.
#include "brix/speech.h"

#include "runtime/speech_output.h"
#include "runtime/window.h"

std::vector<std::string> speechHistory;

// The line goes onto the speech label, which the screen reader announces on every change, repeats included, and
// the label takes the focus back from any menu or dialog that had it. A player without a screen reader hears the
// same line through the system's speech instead.
void speak(const std::string &text)
{
    setGadgetText(0, text);
    focusGadget(0);
    speechHistory.push_back(text);
    speech_output_say(text);
}
