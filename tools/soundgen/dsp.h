// tools/soundgen/dsp.h — the generator's building blocks: a fixed-sequence random source, envelopes, filters,
// band-limited oscillators and noise colours. Everything works on mono float signals at 44.1 kHz, the rate the game
// treats as normal pitch (the copter's engine is played at 44100 Hz in patrol and faster in a chase).
// Nothing here reads the time or any outside randomness: the same calls give the same samples on every run.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sg {

constexpr int SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;

using Signal = std::vector<float>;

size_t frames(double seconds);                              // seconds to a whole number of frames
Signal silence(double seconds);                             // a zeroed signal of that length
double noteHz(double midiNote);                             // equal temperament, A4 = 69 = 440 Hz
double dbToGain(double db);                                 // 20·log10 inverse
double gainToDb(double gain);                               // silence gives −200

// splitmix64: a small generator with a fixed sequence for a given seed on every platform and build.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();                                       // [0, 1)
    double range(double lo, double hi);                     // [lo, hi)
    double noise() { return 2.0 * uniform() - 1.0; }        // white noise sample in [−1, 1)
    int pick(int count);                                    // 0 .. count−1

private:
    uint64_t state_;
};

// Envelopes, all 0 before their start.
double decay(double t, double tau);                         // e^(−t/τ)
double attackDecay(double t, double attack, double tau);    // raised-cosine rise over `attack`, then e^(−(t−attack)/τ)
double smoothStep(double t, double t0, double t1);          // 0 before t0, 1 after t1, raised cosine between
double window(double t, double length, double fadeIn, double fadeOut);  // 1 inside, raised-cosine edges, 0 outside

// Linear interpolation through (time, value) points; constant before the first and after the last.
struct Curve {
    std::vector<std::pair<double, double>> points;
    double at(double t) const;
};

// Exponential glide from a to b over `length` seconds (a pitch sweep that sounds even).
double glide(double t, double a, double b, double length);

// Topology-preserving state-variable filter: stays stable while its frequency and Q move every sample.
struct Svf {
    struct Out {
        double lp, bp, hp;
    };
    Out run(double x, double hz, double q);
    double ic1 = 0, ic2 = 0;

private:
    double hz_ = -1, q_ = -1, k_ = 0, a1_ = 0, a2_ = 0, a3_ = 0;  // coefficients for the last hz and q
};

// Fixed second-order sections (RBJ cookbook) for mastering and static colour.
struct Biquad {
    static Biquad lowpass(double hz, double q);
    static Biquad highpass(double hz, double q);
    static Biquad bandpass(double hz, double q);            // 0 dB at the centre
    static Biquad peak(double hz, double q, double gainDb);
    static Biquad highShelf(double hz, double gainDb);
    static Biquad lowShelf(double hz, double gainDb);
    double run(double x);
    void reset() { z1 = z2 = 0; }
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
};

// One-pole smoother / low-pass.
struct OnePole {
    void setHz(double hz);
    double run(double x) { y += a * (x - y); return y; }
    double a = 1, y = 0;
};

// Band-limited oscillators (polyBLEP). `phase` is in cycles.
struct Osc {
    double sine(double hz);
    double saw(double hz);
    double square(double hz, double width = 0.5);
    double triangle(double hz);
    double phase = 0;
    double tri = 0;                                         // integrator state of the triangle
};

// Pink-ish noise (Kellet's filter) for wind and rumble: softer on the ear than white.
struct Pink {
    double run(double white);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};

// Adds src into dst starting at `atSeconds`, scaled by gain; dst grows when src runs past its end.
void mix(Signal &dst, const Signal &src, double atSeconds, double gain = 1.0);
// Adds src into a loop of dst's length, wrapping past the end to the start.
void mixWrapped(Signal &dst, const Signal &src, size_t at, double gain = 1.0);
void scale(Signal &s, double gain);
double peakOf(const Signal &s);

}  // namespace sg
