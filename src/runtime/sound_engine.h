// runtime/sound_engine.h — the sound engine: every sound fully decoded to PCM in memory, played on one of 64 voices
// that OpenAL Soft mixes to the default playback device.
//
// Handles: a sound is named by a 64-bit number. Ask for -1 and the engine issues one (never 0, never one that is
// alive); a number above 0 is used as given, and a live sound under that number is replaced once the new one is
// decoded. 0 always means "no sound": every call accepts it and does nothing (snd_status gives 3).
// Lifetime: a sound lives from snd_create_from_memory to snd_free (or snd_shutdown). The image handed to
// snd_create_from_memory stays the caller's and may be freed as soon as the call returns.
// Properties: volume, pan and frequency belong to the sound, not to one playback. Setting one stores it (clamped)
// and changes a playing voice at once; every later snd_play starts with the stored values. A sound plays on at most
// one voice: playing it again restarts it from its first frame.
// Device: paused right after snd_init, resumed by the next play, paused again by the idle watchdog once 10001 ms
// or more have passed without a playing voice (the watchdog wakes every 2 s).
// Threads: call everything from one thread (the game's main thread). The engine's own watchdog thread shares one
// lock with these calls.
#pragma once

#include <cstdint>

void snd_register_ogg_decoder();            // lets snd_create_from_memory read Ogg Vorbis; later calls do nothing
void snd_prepare();                         // before the program starts any thread: sets up what snd_init reads
int64_t snd_init();                         // non-zero on success; only the first call works, later ones repeat it
void snd_shutdown();                        // frees every sound and voice, closes the device, ends the watchdog

// A PCM WAV (8- or 16-bit, mono or stereo) or a file a registered decoder reads; flags are ignored.
int64_t snd_create_from_memory(int64_t handle, const void *image, int64_t length, int64_t flags);  // handle, or 0
bool snd_exists(int64_t handle);            // the handle names a live sound
int64_t snd_play(int64_t handle, int64_t flags);   // flags bit 0: loop; 1 when a voice started, 0 otherwise
void snd_stop(int64_t handle);              // stops the sound's voice; -1 stops every voice
void snd_set_volume(int64_t handle, double volume);      // 0 (silent) to 100 (full), a linear gain
void snd_set_master_volume(double volume);  // 0 to 100, clamped: a linear gain over every voice; kept over
                                            // snd_shutdown and applied by the next snd_init
double snd_master_volume();                 // the master volume in force (100 until set)
void snd_set_pan(int64_t handle, int64_t pan);           // -100 (full left) to 100 (full right)
void snd_set_frequency(int64_t handle, int64_t frequency);  // Hz; the data's own rate plays at normal speed
void snd_pause_all();                      // every playing voice holds where it is (snd_status gives 2)
void snd_resume_all();                     // ... and goes on from there; a voice started or stopped since is left
int64_t snd_status(int64_t handle);         // 0 not playing, 1 playing, 2 on a voice but not advancing, 3 no sound
void snd_free(int64_t handle);              // stops and frees the sound; -1 frees every sound
