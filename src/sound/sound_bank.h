// sound/sound_bank.h — the sound data file: one pack, opened at start-up and kept open, from which every game
// sound is unpacked by name and handed to the sound engine.
#pragma once

#include <cstdint>
#include <string>

void sound_open_data(const std::string &path);          // tells the player when the data is missing
int64_t sound_load_packed(const std::string &name);      // a sound handle, or 0
