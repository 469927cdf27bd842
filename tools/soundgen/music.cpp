// tools/soundgen/music.cpp — the main menu's music: sixteen bars in A minor at 100 beats a minute (38.4 seconds
// before it repeats), for a soft pad, a plucked harp arpeggio, a plucked bass, a flute-like lead and a light kit,
// with a little room. Every note is written into a circle one piece long, so a tail that rings past the last bar
// sounds over the first, as it would when the piece is played again; the reverb runs round the circle twice.
#include "kit.h"
#include "recipes.h"

namespace sg {

namespace {

constexpr double BEAT = 0.6;                                // 100 beats per minute
constexpr int BARS = 16;
constexpr int BEATS_PER_BAR = 4;

struct Chord {
    int bass;                                                // MIDI note of the bass root
    int voicing[3];                                          // the pad's three notes
};

// Am F C G | Am F C E | F G Em Am | Dm G C E — the last bar's E major leads back to the first bar's A minor.
const Chord kChords[BARS] = {
    {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
    {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {40, {56, 59, 64}},
    {41, {57, 60, 65}}, {43, {55, 59, 62}}, {40, {55, 59, 64}}, {45, {57, 60, 64}},
    {38, {57, 62, 65}}, {43, {55, 59, 62}}, {48, {55, 60, 64}}, {40, {56, 59, 64}},
};

struct Note {
    int bar;
    double beat, length;
    int midi;
};

// The tune: a rising phrase answered by a falling one, then a second half that climbs higher and turns home.
const Note kMelody[] = {
    {0, 0, 1, 69},     {0, 1, 0.5, 72},   {0, 1.5, 0.5, 74}, {0, 2, 2, 76},
    {1, 0, 1.5, 77},   {1, 1.5, 0.5, 76}, {1, 2, 1, 74},     {1, 3, 1, 72},
    {2, 0, 0.5, 67},   {2, 0.5, 0.5, 72}, {2, 1, 1, 76},     {2, 2, 1, 74},   {2, 3, 1, 72},
    {3, 0, 2, 74},     {3, 2, 1, 71},     {3, 3, 1, 67},
    {4, 0, 1, 69},     {4, 1, 0.5, 72},   {4, 1.5, 0.5, 74}, {4, 2, 1, 76},   {4, 3, 1, 81},
    {5, 0, 1.5, 81},   {5, 1.5, 0.5, 79}, {5, 2, 1, 77},     {5, 3, 1, 76},
    {6, 0, 1, 76},     {6, 1, 0.5, 74},   {6, 1.5, 0.5, 72}, {6, 2, 1, 74},   {6, 3, 1, 76},
    {7, 0, 2, 71},     {7, 2, 1, 68},     {7, 3, 1, 71},
    {8, 0, 1, 72},     {8, 1, 1, 77},     {8, 2, 1.5, 81},   {8, 3.5, 0.5, 79},
    {9, 0, 1, 79},     {9, 1, 1, 74},     {9, 2, 1.5, 71},   {9, 3.5, 0.5, 74},
    {10, 0, 1.5, 76},  {10, 1.5, 0.5, 79}, {10, 2, 1, 83},   {10, 3, 1, 79},
    {11, 0, 2, 81},    {11, 2, 1, 76},    {11, 3, 1, 72},
    {12, 0, 1, 74},    {12, 1, 1, 77},    {12, 2, 1, 81},    {12, 3, 0.5, 77}, {12, 3.5, 0.5, 76},
    {13, 0, 1.5, 74},  {13, 1.5, 0.5, 71}, {13, 2, 1, 67},   {13, 3, 1, 71},
    {14, 0, 1, 72},    {14, 1, 1, 76},    {14, 2, 1, 79},    {14, 3, 1, 76},
    {15, 0, 1.5, 76},  {15, 1.5, 0.5, 74}, {15, 2, 1, 71},   {15, 3, 1, 68},
};

size_t beatFrame(int bar, double beat)
{
    return frames((bar * BEATS_PER_BAR + beat) * BEAT);
}

// A stereo bus in the circle, with a mono send to the reverb.
struct Bus {
    Signal left, right, send;
    explicit Bus(size_t n) : left(n, 0.0f), right(n, 0.0f), send(n, 0.0f) {}
    void add(const Signal &s, size_t at, double gain, double pan, double reverb)
    {
        const double angle = (pan + 1.0) * PI / 4.0;
        mixWrapped(left, s, at, gain * std::cos(angle));
        mixWrapped(right, s, at, gain * std::sin(angle));
        mixWrapped(send, s, at, gain * reverb);
    }
};

// A soft string-like pad voice: two detuned saws under a gentle low-pass, slow to rise and fall.
Signal padVoice(double hz, double seconds, double detuneCents)
{
    const double release = 0.6;
    Signal s(frames(seconds + release));
    Osc a, b;
    Biquad lp1 = Biquad::lowpass(1300, 0.6), lp2 = lp1;
    const double d = std::pow(2.0, detuneCents / 1200.0);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double env = smoothStep(t, 0, 0.35) * (1.0 - smoothStep(t, seconds, seconds + release));
        s[i] = static_cast<float>(lp2.run(lp1.run(a.saw(hz * d) + b.saw(hz / d))) * env);
    }
    return s;
}

// A flute-like lead: a rounded tone with a breath on its attack and a vibrato that blooms once the note is held.
Signal leadNote(double hz, double seconds, uint64_t seed)
{
    const double release = 0.15;
    Signal s(frames(seconds + release));
    Osc osc;
    Rng rng(seed);
    Svf breath;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double vib = 1.0 + 0.004 * std::sin(TWO_PI * 5.2 * t) * smoothStep(t, 0.15, 0.45);
        const double p = osc.phase;
        osc.sine(hz * vib);
        const double tone = std::sin(TWO_PI * p) + 0.22 * std::sin(TWO_PI * 2 * p) + 0.08 * std::sin(TWO_PI * 3 * p);
        const double env = smoothStep(t, 0, 0.04) * (1.0 - smoothStep(t, seconds - 0.03, seconds + release));
        const double air = breath.run(rng.noise(), hz * 2.0, 3.0).bp / 3.0 * (0.08 + 0.25 * decay(t, 0.05));
        s[i] = static_cast<float>((tone + air) * env);
    }
    return s;
}

Signal kick()
{
    Signal s = thump(0.4, 130, 46, 0.05, 0.16);
    mix(s, noiseHit(0.02, 1201, 1000, 6000, 0.0002, 0.003), 0.0, 0.15);
    return s;
}

Signal snare(uint64_t seed)
{
    Signal s = noiseHit(0.3, seed, 900, 7000, 0.0005, 0.09);
    mix(s, thump(0.15, 230, 185, 0.02, 0.05), 0.0, 0.5);
    return s;
}

Signal hat(uint64_t seed, bool open)
{
    return noiseHit(open ? 0.35 : 0.08, seed, 7000, 16000, 0.0003, open ? 0.1 : 0.022);
}

}  // namespace

Sound makeMenuMusic()
{
    const size_t n = frames(BARS * BEATS_PER_BAR * BEAT);
    Bus bus(n);

    for (int bar = 0; bar < BARS; ++bar) {
        const Chord &c = kChords[bar];
        const double barSeconds = BEATS_PER_BAR * BEAT;

        // Pad: the chord held for the bar, each note spread a little across the stereo field.
        for (int k = 0; k < 3; ++k)
            bus.add(padVoice(noteHz(c.voicing[k]), barSeconds, 6.0 + k), beatFrame(bar, 0), 0.07,
                    -0.5 + 0.5 * k, 0.35);

        // Harp: the chord broken in eighths, up and back down.
        static const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
        for (int e = 0; e < 8; ++e) {
            const int idx = pattern[e];
            const int midi = idx < 3 ? c.voicing[idx] : c.voicing[0] + 12;
            const uint64_t seed = 2000 + static_cast<uint64_t>(bar * 8 + e);
            const double accent = e % 2 == 0 ? 1.0 : 0.75;
            bus.add(pluck(noteHz(midi), 1.4, seed, 0.45, 0.996), beatFrame(bar, e * 0.5), 0.2 * accent, 0.35, 0.4);
        }

        // Bass: root on one, again on the "and" of two, the fifth on three, the octave leading on four.
        const double bassBeats[4] = {0, 1.5, 2, 3};
        const int bassNotes[4] = {c.bass, c.bass, c.bass + 7, c.bass + 12};
        for (int k = 0; k < 4; ++k) {
            const double hz = noteHz(bassNotes[k]);
            Signal b = pluck(hz, 0.9, 3000 + static_cast<uint64_t>(bar * 4 + k), 0.3, 0.997);
            mix(b, thump(0.9, hz, hz, 0.01, 0.35), 0.0, 0.5);
            bus.add(b, beatFrame(bar, bassBeats[k]), k == 0 ? 0.5 : 0.38, 0.0, 0.05);
        }

        // Kit: the first four bars only keep time; from the fifth the backbeat comes in; the last bar fills.
        const bool full = bar >= 4;
        bus.add(kick(), beatFrame(bar, 0), 0.55, 0.0, 0.03);
        bus.add(kick(), beatFrame(bar, 2), 0.5, 0.0, 0.03);
        if (full && bar % 2 == 1)
            bus.add(kick(), beatFrame(bar, 2.5), 0.35, 0.0, 0.03);
        if (full) {
            bus.add(snare(1300 + static_cast<uint64_t>(bar) * 2), beatFrame(bar, 1), 0.3, -0.05, 0.2);
            bus.add(snare(1301 + static_cast<uint64_t>(bar) * 2), beatFrame(bar, 3), 0.3, -0.05, 0.2);
        }
        if (bar == BARS - 1) {
            bus.add(snare(1400), beatFrame(bar, 3.5), 0.2, 0.1, 0.2);
            bus.add(snare(1401), beatFrame(bar, 3.75), 0.25, 0.1, 0.2);
        }
        for (int e = 0; e < 8; ++e) {
            const bool open = full && e == 7 && bar % 4 == 3;
            const double level = (e % 2 == 0 ? 0.13 : 0.08) * (full ? 1.0 : 0.7);
            bus.add(hat(1500 + static_cast<uint64_t>(bar * 8 + e), open), beatFrame(bar, e * 0.5), level, 0.3, 0.05);
        }
    }

    // The tune.
    uint64_t seed = 4000;
    for (const Note &note : kMelody)
        bus.add(leadNote(noteHz(note.midi), note.length * BEAT, ++seed), beatFrame(note.bar, note.beat), 0.3,
                -0.2, 0.35);

    // The room: the reverb goes round the circle twice and the second turn is kept.
    Reverb room(0.82, 0.35);
    Signal wetL(n), wetR(n);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            double l, r;
            room.run(bus.send[i], l, r);
            wetL[i] = static_cast<float>(l);
            wetR[i] = static_cast<float>(r);
        }
    for (size_t i = 0; i < n; ++i) {
        bus.left[i] += 0.6f * wetL[i];
        bus.right[i] += 0.6f * wetR[i];
    }
    return stereo(std::move(bus.left), std::move(bus.right), true);
}

}  // namespace sg
