// sound/game_sound.h — the game's sound record. Every sound the game makes is a GameSound loaded by name from the
// sound data file; the procedures that play, place and free it come with the sound bank.
#pragma once

#include <cstdint>
#include <string>

struct GameSound {
    int64_t handle = 0;   // the engine's sound; 0: nothing loaded (or loading failed)
    std::string name;     // entry name it was loaded from, quoted when it cannot be played
    int64_t loop = 0;     // 1: plays until stopped
};
