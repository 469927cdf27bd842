// brix/key_help.h — the game's keys and what each does: one table, shown by F12 in a text window and printed as the
// README's key table (a test holds the two together).
#pragma once

#include <string>
#include <vector>

struct KeyHelpLine {
    const char *keys;     // "Up or I"
    const char *action;   // what the key does, as the player is told
};

const std::vector<KeyHelpLine> &keyHelpLines();   // in the order the README lists them
std::string keyHelpText();                        // one key a line: "Up or I: jump ..."
void showKeyHelp();                               // the text window "Corvanta keys"; Return or Escape closes it
