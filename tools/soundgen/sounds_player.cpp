// tools/soundgen/sounds_player.cpp — the player's own sounds: footsteps (also the enemy's, placed at its square),
// jump and landing, the bump at the board's end, pains and death.
#include "kit.h"
#include "recipes.h"

namespace sg {

namespace {

// Gravel under a foot: band-limited noise chopped into grains about a millisecond long.
Signal grit(double seconds, uint64_t seed, double lowHz, double highHz, double attack, double tau, double density)
{
    Signal s = noiseHit(seconds, seed, lowHz, highHz, attack, tau);
    Rng rng(seed ^ 0x5151);
    const size_t grain = frames(0.0012);
    double level = 1.0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i % grain == 0)
            level = rng.uniform() < density ? rng.range(0.6, 1.0) : rng.range(0.0, 0.25);
        s[i] = static_cast<float>(s[i] * level);
    }
    return s;
}

}  // namespace

Sound makeStep(int n)
{
    // One foot, heel then toe: a short low body, the heel's tap and a gritty roll. The five differ in weight,
    // grit and timing the way real steps do, but share the same ground.
    struct Variant {
        double body, scuffHz, scuffDelay, scuffGain, density;
    };
    static const Variant variants[5] = {
        {96, 1900, 0.040, 0.45, 0.55},
        {104, 2300, 0.034, 0.40, 0.45},
        {90, 1700, 0.046, 0.50, 0.60},
        {110, 2100, 0.030, 0.38, 0.50},
        {99, 2500, 0.052, 0.42, 0.40},
    };
    const Variant &v = variants[(n - 1 + 5) % 5];
    const uint64_t seed = 100 + static_cast<uint64_t>(n) * 7;
    Signal s = silence(0.24);
    mix(s, thump(0.16, v.body * 1.7, v.body, 0.025, 0.032), 0.0, 0.9);
    mix(s, noiseHit(0.08, seed, 120, 1400, 0.0008, 0.010), 0.0, 0.55);
    mix(s, grit(0.14, seed + 1, v.scuffHz * 0.55, v.scuffHz * 1.9, 0.006, 0.028, v.density), v.scuffDelay,
        v.scuffGain);
    return mono(std::move(s));
}

Sound makeJump()
{
    // Push-off from the ground, then air rushing past as the player rises.
    Signal s = silence(0.45);
    mix(s, thump(0.18, 170, 95, 0.03, 0.035), 0.0, 0.7);
    mix(s, noiseHit(0.06, 211, 150, 1500, 0.0008, 0.012), 0.0, 0.45);
    const Curve air{{{0, 0}, {0.09, 1.0}, {0.22, 0.55}, {0.38, 0}}};
    mix(s, noiseSweep(0.38, 212, 380, 2400, 1.4, air), 0.03, 0.9);
    mix(s, noiseSweep(0.3, 213, 900, 5200, 2.0, Curve{{{0, 0}, {0.06, 0.5}, {0.3, 0}}}), 0.05, 0.35);
    return mono(std::move(s));
}

Sound makeLand()
{
    // Both feet come down, one just after the other, heavier than a step, with a spray of gravel.
    Signal s = silence(0.42);
    mix(s, thump(0.35, 150, 55, 0.05, 0.085), 0.0, 1.0);
    mix(s, thump(0.3, 140, 52, 0.05, 0.07), 0.026, 0.8);
    mix(s, noiseHit(0.1, 221, 100, 1200, 0.001, 0.018), 0.0, 0.6);
    mix(s, grit(0.3, 222, 900, 4200, 0.004, 0.06, 0.6), 0.01, 0.5);
    return mono(std::move(s));
}

Sound makeWall()
{
    // The end of the board: a dull thud into something solid, then a sprung metal "boing" whose pitch drops and
    // wobbles, over a short bass buzz. No footstep has a pitch or a wobble, so this cannot pass for one.
    const double length = 0.9;
    Signal s = silence(length);
    mix(s, thump(0.5, 115, 46, 0.06, 0.13), 0.0, 1.0);
    mix(s, noiseHit(0.15, 231, 80, 900, 0.001, 0.025), 0.0, 0.55);

    Signal boing(frames(length - 0.01));
    Osc osc;
    for (size_t i = 0; i < boing.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double bend = 1.0 + 0.45 * decay(t, 0.07);
        const double wobble = 1.0 + 0.07 * std::sin(TWO_PI * 17.0 * t) * decay(t, 0.45);
        const double hz = 165.0 * bend * wobble;
        const double p = osc.phase;
        osc.sine(hz);
        const double x = std::sin(TWO_PI * p) * attackDecay(t, 0.004, 0.32) +
                         0.5 * std::sin(TWO_PI * 2.76 * p) * attackDecay(t, 0.004, 0.18) +
                         0.3 * std::sin(TWO_PI * 5.4 * p) * attackDecay(t, 0.004, 0.09);
        boing[i] = static_cast<float>(x);
    }
    mix(s, boing, 0.012, 0.55);
    // The clang of a metal plate: inharmonic partials that no other sound in the game has.
    mix(s, ring(0.7, 610, {{1.0, 0.5, 0.25}, {1.47, 0.4, 0.2}, {2.09, 0.35, 0.15}, {2.56, 0.25, 0.12}, {3.91, 0.15, 0.07}},
                0.001),
        0.006, 0.3);

    Signal buzz(frames(0.4));
    Osc sq;
    Biquad lp = Biquad::lowpass(650, 0.9);
    for (size_t i = 0; i < buzz.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double rattle = 0.65 + 0.35 * std::sin(TWO_PI * 23.0 * t);
        buzz[i] = static_cast<float>(lp.run(sq.square(55.0)) * rattle * attackDecay(t, 0.003, 0.1));
    }
    mix(s, buzz, 0.008, 0.4);
    return mono(std::move(s));
}

Sound makePain(int n)
{
    // One voice, five short cries: "uh!", "agh", "oof", "ah!", "ngh".
    struct Variant {
        double seconds;
        Curve pitch;
        Vowel from, to;
        double breath, rough;
    };
    const Variant variants[5] = {
        {0.30, Curve{{{0, 205}, {0.05, 215}, {0.3, 150}}}, kVowelUh, kVowelU, 0.15, 0.05},
        {0.40, Curve{{{0, 235}, {0.08, 250}, {0.4, 165}}}, kVowelA, kVowelUh, 0.12, 0.18},
        {0.32, Curve{{{0, 185}, {0.06, 190}, {0.32, 130}}}, kVowelO, kVowelU, 0.3, 0.06},
        {0.34, Curve{{{0, 250}, {0.07, 285}, {0.34, 185}}}, kVowelA, kVowelAe, 0.12, 0.1},
        {0.44, Curve{{{0, 215}, {0.1, 225}, {0.44, 160}}}, kVowelE, kVowelUh, 0.18, 0.28},
    };
    const Variant &v = variants[(n - 1 + 5) % 5];
    VoiceShot shot;
    shot.seconds = v.seconds;
    shot.pitch = v.pitch;
    shot.amp = Curve{{{0, 0}, {0.012, 1.0}, {v.seconds * 0.45, 0.85}, {v.seconds, 0}}};
    shot.vowelMix = Curve{{{0, 0}, {v.seconds, 1}}};
    shot.from = scaleVowel(v.from, 0.97);
    shot.to = scaleVowel(v.to, 0.97);
    shot.breath = v.breath;
    shot.rough = v.rough;
    shot.jitter = 0.012;
    shot.seed = 300 + static_cast<uint64_t>(n);
    Signal s = voiceShot(shot);
    // A breath of air pushed out with the cry.
    mix(s, noiseHit(v.seconds, 310 + static_cast<uint64_t>(n), 500, 3500, 0.01, 0.08), 0.0, 0.12);
    return mono(std::move(s));
}

Sound makeDeath()
{
    // A long falling cry that breaks, the body hitting the ground, then two low, soft tones going down.
    Signal s = silence(3.0);
    VoiceShot cry;
    cry.seconds = 1.3;
    cry.pitch = Curve{{{0, 290}, {0.15, 320}, {0.6, 230}, {1.3, 105}}};
    cry.amp = Curve{{{0, 0}, {0.03, 1.0}, {0.8, 0.8}, {1.3, 0}}};
    cry.vowelMix = Curve{{{0, 0}, {0.5, 0.3}, {1.3, 1.0}}};
    cry.from = kVowelA;
    cry.to = kVowelU;
    cry.breath = 0.15;
    cry.rough = 0.25;
    cry.jitter = 0.02;
    cry.seed = 401;
    mix(s, voiceShot(cry), 0.0, 1.0);
    mix(s, thump(0.6, 110, 42, 0.08, 0.16), 1.22, 1.1);
    mix(s, noiseHit(0.4, 402, 100, 2000, 0.002, 0.07), 1.22, 0.5);
    mix(s, fmTone(1.1, noteHz(55), 1.0, 1.2, 0.3, 0.02, 0.45), 1.5, 0.35);
    mix(s, fmTone(1.3, noteHz(52), 1.0, 1.2, 0.3, 0.02, 0.55), 1.8, 0.35);
    return mono(std::move(s));
}

}  // namespace sg
