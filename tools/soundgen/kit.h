// tools/soundgen/kit.h — instruments the recipes are made of: thumps, noise bursts and sweeps, ringing partials,
// FM bells, plucked strings, a formant voice, electric crackle and a small stereo reverb. Each one-shot piece is
// returned as a mono signal that the recipe mixes at a time offset; the per-sample pieces (Voice, Reverb) are
// classes so that looping recipes can drive them with periodic controls.
#pragma once

#include "dsp.h"

#include <array>

namespace sg {

// A sine body whose pitch falls from hzStart to hzEnd over `sweep` seconds: the weight of a foot, a fist or a kick.
Signal thump(double seconds, double hzStart, double hzEnd, double sweep, double tau);

// White noise band-limited to lowHz..highHz, with a raised-cosine attack and an exponential decay.
Signal noiseHit(double seconds, uint64_t seed, double lowHz, double highHz, double attack, double tau);

// Noise through a resonant band-pass whose centre glides exponentially from hzStart to hzEnd: swishes and whooshes.
// `amp` shapes the loudness over time.
Signal noiseSweep(double seconds, uint64_t seed, double hzStart, double hzEnd, double q, const Curve &amp);

// Sine partials with their own levels and decays: metal, bells, wood. Frequencies are fund × ratio.
struct Partial {
    double ratio, gain, tau;
};
Signal ring(double seconds, double fund, const std::vector<Partial> &partials, double attack = 0.001);

// Two-operator FM tone: a bell or electric-piano voice. The index falls with indexTau (bright attack, mellow tail).
Signal fmTone(double seconds, double hz, double ratio, double index, double indexTau, double attack, double tau);

// Karplus–Strong plucked string with a fixed seed; brightness 0..1 sets the pick's colour, `sustain` near 1 rings.
Signal pluck(double hz, double seconds, uint64_t seed, double brightness, double sustain);

// Random electric sparks: impulses at about `density` per second, each a short band-limited crack.
Signal crackle(double seconds, uint64_t seed, double density, double lowHz, double highHz);

// Vowel formants (Hz) used by the voices.
struct Vowel {
    std::array<double, 4> hz;
    std::array<double, 4> gain;
};
extern const Vowel kVowelA, kVowelO, kVowelU, kVowelE, kVowelUh, kVowelAe;
Vowel blendVowels(const Vowel &a, const Vowel &b, double mix);
Vowel scaleVowel(const Vowel &v, double factor);           // a bigger throat: formants × factor

// A source–filter voice: a glottal saw (with roughness for a growl) and breath noise through four formants.
class Voice {
public:
    // hz: pitch; breath: 0..1 share of noise; rough: 0..1 growl (the pitch flutters and a subharmonic creeps in);
    // white: one noise sample supplied by the caller (a loop passes periodic noise).
    double run(double hz, const Vowel &vowel, double breath, double rough, double white);

private:
    Osc glottis_, sub_;
    OnePole flutter_;                                        // the growl's slow wobble, drawn from the noise
    bool ready_ = false;
    std::array<Svf, 4> formants_;
    Biquad tilt_ = Biquad::lowpass(3800, 0.6);
};

// Parameters of a one-shot vocal sound (pain, grunt, roar).
struct VoiceShot {
    double seconds = 0.35;
    Curve pitch;                                             // Hz over time
    Curve amp;                                               // 0..1 over time
    Curve vowelMix;                                          // 0 → first vowel, 1 → second
    Vowel from = kVowelA, to = kVowelA;
    double breath = 0.15, rough = 0.0, jitter = 0.01;        // jitter: random pitch wander, fraction of the pitch
    uint64_t seed = 1;
};
Signal voiceShot(const VoiceShot &v);

// Small stereo reverb (eight damped combs and four all-passes per side, with a little offset between the sides).
class Reverb {
public:
    Reverb(double roomSize, double damping);
    void run(double in, double &outL, double &outR);

private:
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        double store = 0;
    };
    struct AllPass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    std::array<Comb, 8> combL_, combR_;
    std::array<AllPass, 4> apL_, apR_;
    double feedback_, damp_;
};

// Makes a loop from a rendering that runs `fade` frames past one period: those extra frames, the natural
// continuation of the end, are crossfaded over the start, so the last sample leads into the first as it would
// in one unbroken take. Equal-power for material whose two takes are unrelated (noise, free-running voices);
// linear for material that repeats exactly.
Signal foldLoop(const Signal &rendered, size_t period, size_t fade, bool equalPower);

// The same loop turned to start (and so end) in its quietest moment, where a seam is least exposed.
Signal startAtQuietest(const Signal &loop, double windowSeconds);

// A frequency nudged to a whole number of cycles per loop period, so an oscillator at it repeats exactly.
double loopHz(double hz, double periodSeconds);

}  // namespace sg
