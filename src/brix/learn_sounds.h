// brix/learn_sounds.h — "learn sounds" in the main menu: every sound the game plays, one menu line per meaning
// ("enemy growl", "gun shot"), heard by moving to its line. The lines come from one table, which the README's sound
// list is checked against and which a test holds to every sound the game loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LearnSoundLine {
    std::string text;                 // the line the player hears: what the sound means
    std::vector<std::string> files;   // its entry names; a series (the five footsteps) plays one take per visit
    int64_t loop = 0;                 // 1: a loop in the game, and here until the selection moves on
    float volume = 100;               // as the game plays it: full, the menu music at 20
};

const std::vector<LearnSoundLine> &learnSoundLines();   // in the order of the menu and of the README
// The menu "Learn Sounds": the table's lines, then "back". The first line's sound plays as it opens and each line's
// as the selection comes to it, in the centre, the one before stopping; Return on "back" leaves, and every sound
// the menu loaded is freed. A close request ends the program.
void learnSoundsMenu();
