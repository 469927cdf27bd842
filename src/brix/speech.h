// brix/speech.h — the one way the game says something in words, and the history of every line said.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> speechHistory;   // every line spoken since start-up, oldest first; never shrinks

void speak(const std::string &text);   // the speech label shows the line, the screen reader reads it; recorded
