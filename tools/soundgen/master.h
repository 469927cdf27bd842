// tools/soundgen/master.h — the last stage every sound goes through before it is encoded: DC removal, clean edges,
// loudness set to its group's level, and a peak limit. Looping sounds are treated as circles, so that no step of
// the chain puts a click where the end meets the start.
#pragma once

#include "dsp.h"

#include <string>

namespace sg {

// One finished sound: planar channels (1 = mono, placed by the game; 2 = stereo, for the menu music and
// the ambience), and whether the game loops it.
struct Sound {
    std::vector<Signal> channels;
    bool loop = false;
    size_t length() const { return channels.empty() ? 0 : channels[0].size(); }
};

Sound mono(Signal s, bool loop = false);
Sound stereo(Signal left, Signal right, bool loop = false);

// Loudness in dB: K-weighted mean square (as broadcast loudness meters weight it) over the loudest 100 ms of a
// one-shot, over the whole circle of a loop.
double loudnessDb(const Sound &sound);

// Runs a filter over a loop twice and keeps the second pass, so its state at the start is the state it had at
// the end: the filtered loop is seamless when the input was.
template <class F>
void filterCircular(Signal &s, F &&filter)
{
    for (size_t i = 0; i < s.size(); ++i)
        filter(s[i]);
    for (float &x : s)
        x = static_cast<float>(filter(x));
}

struct MasterReport {
    double loudnessBefore, loudnessAfter, gainDb, peakDb, limitedDb;
};

// DC removal, edge fades (one-shots), gain to `targetDb` loudness, then a look-ahead limiter at `ceilingDb`.
MasterReport master(Sound &sound, double targetDb, double ceilingDb);

}  // namespace sg
