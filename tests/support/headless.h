// tests/support/headless.h — the desktop and the sound device as the tests and benchmarks set them up: the game's
// main window with its speech label (on the headless desktop, or on whichever desktop is up), and the sound engine on
// a loopback device that moves only when it is rendered, so "is it playing" never depends on timing.
// Needs the game's runtime, not GoogleTest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline const std::string gameWindowTitle = "Corvanta 1.1.1.488, 125";

// Opens window 0 as the game does, with the speech label (gadget 0) holding the focus. False when it cannot.
bool openMainWindowWithSpeechLabel(const std::string &title = gameWindowTitle);
// The same on a fresh headless desktop.
bool openHeadlessMainWindow(const std::string &title = gameWindowTitle);

// A fresh sound engine (Ogg Vorbis registered) on a loopback device at `rate`; false when it cannot start.
bool startLoopbackSound(int64_t rate);

// What the loopback device mixed: left and right interleaved.
struct Mix {
    std::vector<float> samples;
    int64_t frames() const { return int64_t(samples.size() / 2); }
    float left(int64_t frame) const { return samples[size_t(frame * 2)]; }
    float right(int64_t frame) const { return samples[size_t(frame * 2 + 1)]; }
    double level(int channel, int64_t from, int64_t to) const;   // mean absolute level of one channel (0 left)
    int64_t lastSounding() const;                                // last frame with sound in it, -1 for none
};

Mix renderMix(int64_t frames);   // the next frames of the loopback device
