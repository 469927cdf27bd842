// sound/game_sound.h — the game's sounds. Every sound the game makes is a GameSound loaded by name from the sound
// data file, played either as it is or placed relative to the listener: the distance in squares between the player
// and the source becomes a pan (12 per square, full left or right from 9 squares on) and a volume (4 less per
// square), so the player hears where things are. Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct GameSound {
    int64_t handle = 0;   // the engine's sound; 0: nothing loaded (or loading failed)
    std::string name;     // entry name it was loaded from, quoted when it cannot be played
    int64_t loop = 0;     // 1: plays until stopped
};

// How distance becomes pan and volume; set once at start-up.
extern float pan_step;            // pan units per square across
extern float volume_step;         // volume units per square of distance
extern float floor_base;          // below this volume the far-volume floor applies
extern float floor_height_step;   // weight of the height in that floor

void sound_set_tuning();          // the tuning values above: 12, 4, 1, 0

// What the game does when a sound that must be played unplaced cannot be (start-up sets it: the player is told
// and the program ends). Without a handler such a sound is skipped.
using SoundFailure = void (*)(const GameSound &s);
void sound_on_failure(SoundFailure handler);

void sound_load(GameSound &s, const std::string &name, int64_t loop);   // loop 1 loops, anything else plays once
void sound_play(GameSound &s);    // a sound that cannot be played goes to the failure handler
void sound_play_at(GameSound &s, int64_t listenerX, int64_t listenerY, int64_t sourceX, int64_t sourceY);
void sound_place(GameSound &s, float listenerX, float listenerY, float sourceX, float sourceY);
void sound_set_volume(GameSound &s, float volume);     // 0 to 100
void sound_set_pan(GameSound &s, float pan);           // -100 (left) to 100 (right); halves round to even
void sound_set_frequency(GameSound &s, int64_t hz);    // playback rate; the file's own rate is normal pitch
int64_t sound_is_playing(const GameSound &s);
void sound_stop(GameSound &s);
void sound_free(GameSound &s);    // stops it if it plays, frees it, empties the record
