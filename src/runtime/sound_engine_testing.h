// runtime/sound_engine_testing.h — what tests need beyond the game's calls: a loopback device they mix by hand and
// measure, the idle watchdog driven step by step with a given clock, and a look at a sound's stored values.
// Not for game code.
#pragma once

#include <cstdint>
#include <vector>

// In place of snd_init: a stereo 32-bit float loopback device at the given rate, mixed only by snd_render. No
// watchdog thread runs on it (drive it with snd_watchdog_step). Counts as the first snd_init.
int64_t snd_init_loopback(int64_t sampleRate);
void snd_render(float *out, int64_t frames);   // next frames, left/right interleaved; silence while paused
void snd_watchdog_step(int64_t nowMs);         // one wake-up of the idle watchdog at tick count nowMs
void snd_use_manual_watchdog(bool manual);     // before snd_init: start no watchdog thread
bool snd_watchdog_running();                   // the watchdog thread exists
bool snd_device_paused();                      // the watchdog (or snd_init) paused the device
int64_t snd_voices_in_use();                   // after reclaiming the voices that ended by themselves
std::vector<int64_t> snd_live_handles();       // every live sound, in no particular order
void snd_reset_for_tests();                    // snd_shutdown, then forget the first init and the decoders
void snd_simulate_no_device(bool none);        // snd_init finds no playback device (as when none is present)
// Called (on the calling thread, no lock held) each time snd_play starts a voice: a test can render the very
// first samples the player hears from it.
void snd_set_play_observer(void (*observer)(int64_t handle));

struct SndSoundInfo {
    int32_t pcm_bytes;
    int channels;
    int bits;
    int64_t frames;
    double volume;
    int32_t pan;
    int32_t frequency;
    int32_t base_frequency;
};
bool snd_inspect(int64_t handle, SndSoundInfo &info);   // false when the handle names no sound

struct SndDeviceInfo {
    int64_t frequency;      // Hz
    int64_t updateFrames;   // frames mixed per period
    double latencyMs;       // what OpenAL reports between mixing a frame and hearing it
};
bool snd_device_info(SndDeviceInfo &info);     // false when no device is open
