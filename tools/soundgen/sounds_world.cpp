// tools/soundgen/sounds_world.cpp — the things the player hears around them, all mono so the game can pan them
// by distance: the enemy (a low breathing growl), the copter (a rotor and a turbine), the item (a high chime),
// and what happens to them.
#include "kit.h"
#include "recipes.h"

namespace sg {

namespace {

// The enemy's throat: a big creature, its formants well below a person's.
constexpr double ENEMY_THROAT = 0.72;

// One blade passing overhead: a soft low "whup" of air.
Signal bladeSlap(uint64_t seed, double level)
{
    Signal s = silence(0.07);
    mix(s, noiseHit(0.07, seed, 180, 1300, 0.003, 0.016), 0.0, 0.9 * level);
    mix(s, thump(0.07, 105, 72, 0.02, 0.02), 0.0, 0.7 * level);
    return s;
}

// The copter's engine at a rotor rate: turbine whine, motor hum and the air the blades push, with blade slaps
// wherever the rotor phase crosses a whole turn. `rate` and `whine` are curves over time (Hz), `amp` the level.
// Used by the start and stop sounds; the loop builds the same parts at a fixed rate.
Signal engine(double seconds, const Curve &rate, const Curve &whine, const Curve &amp, uint64_t seed)
{
    Signal s = silence(seconds + 0.08);
    Osc turbine, hum;
    Rng rng(seed);
    Biquad humLp = Biquad::lowpass(900, 0.7);
    Biquad airHp = Biquad::highpass(1500, 0.7), airLp = Biquad::lowpass(6000, 0.7);
    double rotor = 0;
    int blade = 0;
    const size_t n = frames(seconds);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double r = rate.at(t);
        const double a = amp.at(t);
        const double before = rotor;
        rotor += r / SAMPLE_RATE;
        if (std::floor(rotor) > std::floor(before) && a > 0.01) {
            mix(s, bladeSlap(seed + 10 + static_cast<uint64_t>(blade), (blade % 2 ? 0.85 : 1.0) * a), t);
            ++blade;
        }
        const double frac = rotor - std::floor(rotor);
        const double pulse = 0.55 + 0.45 * std::cos(TWO_PI * frac);
        const double w = whine.at(t);
        double x = 0.12 * (turbine.sine(w) + 0.3 * std::sin(TWO_PI * 2.0 * turbine.phase));
        x += 0.22 * humLp.run(hum.saw(w * 96.0 / 1180.0)) * pulse;
        x += 0.18 * airLp.run(airHp.run(rng.noise())) * pulse;
        s[i] += static_cast<float>(x * a);
    }
    return s;
}

}  // namespace

Sound makeEnemyLoop()
{
    // A slow breathing growl: a rough exhale, then a rasping intake, never quite silent, so the enemy's place can
    // be followed at every moment. Pitch and formants are low and rough: nothing else in the game sounds like it.
    const double period = 2.4;
    const size_t n = frames(period);
    const size_t fade = frames(0.25);
    // The intake sits at the start and end of the circle, where the crossfade joins two takes of plain breath.
    auto growlLevel = [](double t) {
        return 0.22 + 0.78 * (smoothStep(t, 0.35, 0.55) * (1.0 - smoothStep(t, 1.75, 2.05)));
    };
    auto breathLevel = [](double t) {
        return smoothStep(t, 2.0, 2.15) + (1.0 - smoothStep(t, 0.2, 0.45));
    };
    Signal raw(n + fade);
    Voice voice;
    Rng rng(501);
    Svf rasp;
    Biquad hissHp = Biquad::highpass(2200, 0.7), hissLp = Biquad::lowpass(7000, 0.7);
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = std::fmod(static_cast<double>(i) / SAMPLE_RATE, period);
        const double white = rng.noise();
        const double hz = 66.0 + 6.0 * std::sin(TWO_PI * t / period) + 2.0 * std::sin(TWO_PI * 3.0 * t / period);
        const Vowel vowel = scaleVowel(blendVowels(kVowelO, kVowelA, smoothStep(t, 0.4, 1.6)), ENEMY_THROAT);
        double x = voice.run(hz, vowel, 0.25, 0.75, white) * growlLevel(t);
        // The intake: breath rasping through the same throat, higher.
        x += 0.5 * rasp.run(white, 1400, 1.5).bp / 1.5 * breathLevel(t);
        // A thin hiss over everything, so the growl is easy to place left or right.
        x += 0.07 * hissLp.run(hissHp.run(white)) * (0.5 + 0.5 * growlLevel(t));
        raw[i] = static_cast<float>(x);
    }
    return mono(startAtQuietest(foldLoop(raw, n, fade, true), 0.02), true);
}

Sound makeEnemyHit()
{
    // A blow that lands: a sharp smack and a body thump, and the enemy grunts.
    Signal s = silence(0.4);
    mix(s, noiseHit(0.12, 511, 400, 6000, 0.0005, 0.022), 0.0, 1.0);
    mix(s, thump(0.22, 190, 80, 0.03, 0.05), 0.0, 0.9);
    VoiceShot grunt;
    grunt.seconds = 0.3;
    grunt.pitch = Curve{{{0, 100}, {0.3, 72}}};
    grunt.amp = Curve{{{0, 0}, {0.01, 1.0}, {0.12, 0.7}, {0.3, 0}}};
    grunt.from = grunt.to = scaleVowel(kVowelUh, ENEMY_THROAT);
    grunt.rough = 0.55;
    grunt.breath = 0.2;
    grunt.seed = 512;
    mix(s, voiceShot(grunt), 0.015, 0.85);
    return mono(std::move(s));
}

Sound makeEnemyPush()
{
    // The enemy knocked away: a soft "boomf" of impact, a whoosh that falls in pitch as it flies off, a startled
    // grunt, and its feet skidding on landing. Longer and airier than a hit.
    Signal s = silence(0.75);
    mix(s, thump(0.3, 125, 55, 0.04, 0.07), 0.0, 0.75);
    mix(s, noiseHit(0.12, 521, 100, 1000, 0.001, 0.04), 0.0, 0.5);
    const Curve away{{{0, 0}, {0.05, 1.0}, {0.3, 0.55}, {0.5, 0}}};
    mix(s, noiseSweep(0.5, 522, 2800, 320, 1.6, away), 0.01, 1.0);
    VoiceShot grunt;
    grunt.seconds = 0.18;
    grunt.pitch = Curve{{{0, 115}, {0.18, 92}}};
    grunt.amp = Curve{{{0, 0}, {0.015, 1.0}, {0.18, 0}}};
    grunt.from = grunt.to = scaleVowel(kVowelO, ENEMY_THROAT);
    grunt.rough = 0.45;
    grunt.seed = 523;
    mix(s, voiceShot(grunt), 0.02, 0.45);
    mix(s, noiseHit(0.2, 524, 700, 3500, 0.01, 0.05), 0.45, 0.3);
    return mono(std::move(s));
}

Sound makeEnemyDeath()
{
    // A roar that sinks and breaks off, a crunch, and the heavy body falling.
    Signal s = silence(2.1);
    VoiceShot roar;
    roar.seconds = 1.4;
    roar.pitch = Curve{{{0, 118}, {0.2, 130}, {1.4, 40}}};
    roar.amp = Curve{{{0, 0}, {0.04, 1.0}, {0.9, 0.8}, {1.4, 0}}};
    roar.vowelMix = Curve{{{0, 0}, {1.4, 1.0}}};
    roar.from = scaleVowel(kVowelA, ENEMY_THROAT);
    roar.to = scaleVowel(kVowelU, ENEMY_THROAT);
    roar.rough = 0.75;
    roar.breath = 0.22;
    roar.jitter = 0.02;
    roar.seed = 531;
    mix(s, voiceShot(roar), 0.0, 1.0);
    mix(s, noiseHit(0.1, 532, 500, 6000, 0.0005, 0.025), 0.0, 0.6);
    mix(s, thump(0.7, 95, 36, 0.1, 0.18), 1.28, 1.2);
    mix(s, noiseHit(0.5, 533, 150, 2500, 0.002, 0.09), 1.28, 0.5);
    return mono(std::move(s));
}

Sound makeCopterLoop()
{
    // One second of engine holding exactly twelve blade passes and whole cycles of every tone, so the circle
    // closes on itself; the game raises its pitch by about a quarter in a chase, which only speeds the rotor up.
    const double period = 1.0;
    const size_t n = frames(period);
    const int blades = static_cast<int>(ROTOR_HZ * period);
    Signal slaps(n, 0.0f), tone(n, 0.0f), hum(n, 0.0f), air(n, 0.0f);
    for (int b = 0; b < blades; ++b)
        mixWrapped(slaps, bladeSlap(610 + static_cast<uint64_t>(b), b % 2 ? 0.85 : 1.0),
                   static_cast<size_t>(b) * n / static_cast<size_t>(blades));
    Osc turbine, motor;
    Rng rng(601);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double pulse = 0.55 + 0.45 * std::cos(TWO_PI * ROTOR_HZ * t);
        const double p = turbine.phase;
        turbine.sine(1180.0);
        tone[i] = static_cast<float>(0.12 * (std::sin(TWO_PI * p) + 0.3 * std::sin(TWO_PI * 2.0 * p)));
        hum[i] = static_cast<float>(0.22 * motor.saw(96.0) * pulse);
        air[i] = static_cast<float>(0.18 * rng.noise() * pulse);
    }
    Biquad humLp = Biquad::lowpass(900, 0.7);
    filterCircular(hum, [&](float x) { return humLp.run(x); });
    Biquad airHp = Biquad::highpass(1500, 0.7), airLp = Biquad::lowpass(6000, 0.7);
    filterCircular(air, [&](float x) { return airLp.run(airHp.run(x)); });
    Signal s(n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        s[i] = slaps[i] + tone[i] + hum[i] + air[i];
    return mono(std::move(s), true);
}

Sound makeCopterOn()
{
    // Launch: a starter click, the rotor spinning up from rest with the turbine rising, and two rising beeps.
    const double length = 1.6;
    Signal s = engine(length, Curve{{{0, 0.5}, {1.3, ROTOR_HZ}}}, Curve{{{0, 300}, {1.3, 1180}}},
                      Curve{{{0, 0}, {0.1, 0.6}, {1.1, 1.0}, {length, 0}}}, 620);
    mix(s, ring(0.08, 2400, {{1, 1, 0.01}, {1.7, 0.5, 0.006}}), 0.0, 0.5);
    mix(s, fmTone(0.18, noteHz(81), 1.0, 0.8, 0.05, 0.005, 0.06), 0.12, 0.35);
    mix(s, fmTone(0.25, noteHz(88), 1.0, 0.8, 0.05, 0.005, 0.08), 0.26, 0.35);
    return mono(std::move(s));
}

Sound makeCopterOff()
{
    // Landing: the rotor winds down and the turbine falls away, with two falling beeps.
    const double length = 1.8;
    Signal s = engine(length, Curve{{{0, ROTOR_HZ}, {1.6, 1.0}}}, Curve{{{0, 1180}, {1.6, 200}}},
                      Curve{{{0, 0.0}, {0.03, 1.0}, {0.9, 0.6}, {length, 0}}}, 630);
    mix(s, fmTone(0.18, noteHz(88), 1.0, 0.8, 0.05, 0.005, 0.06), 0.02, 0.35);
    mix(s, fmTone(0.25, noteHz(81), 1.0, 0.8, 0.05, 0.005, 0.08), 0.16, 0.35);
    return mono(std::move(s));
}

Sound makeCopterTurn()
{
    // The copter banking round: a rotor swish whose pitch dips and comes back.
    const double length = 0.7;
    Signal s = engine(length, Curve{{{0, ROTOR_HZ}, {0.35, ROTOR_HZ * 0.8}, {length, ROTOR_HZ}}},
                      Curve{{{0, 1180}, {0.35, 900}, {length, 1180}}},
                      Curve{{{0, 0}, {0.05, 0.8}, {0.5, 0.8}, {length, 0}}}, 640);
    mix(s, noiseSweep(0.6, 641, 2200, 600, 1.2, Curve{{{0, 0}, {0.2, 1}, {0.6, 0}}}), 0.05, 0.6);
    return mono(std::move(s));
}

Sound makeCopterGun()
{
    // The copter's little cannon, fired every eighth of a second in a chase: a high zap over a dry crack,
    // shorter and brighter than any of the player's guns.
    Signal s = silence(0.11);
    mix(s, noiseHit(0.05, 651, 1500, 9000, 0.0003, 0.006), 0.0, 0.9);
    Signal zap(frames(0.09));
    Osc osc;
    for (size_t i = 0; i < zap.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double hz = glide(t, 2700, 800, 0.07);
        zap[i] = static_cast<float>((0.7 * osc.sine(hz) + 0.15 * std::sin(TWO_PI * 3.0 * osc.phase)) *
                                    attackDecay(t, 0.001, 0.03));
    }
    mix(s, zap, 0.0, 0.6);
    mix(s, thump(0.05, 220, 120, 0.02, 0.014), 0.0, 0.4);
    return mono(std::move(s));
}

Sound makeItemLoop()
{
    // A little music box turning in place: a high chime figure over a soft shimmer. Bright and friendly where the
    // enemy is low and rough and the copter is a machine.
    const double period = 2.0;
    const size_t n = frames(period);
    static const int figure[8] = {88, 95, 92, 97, 95, 90, 92, 100};  // E major pentatonic, high
    Signal s(n, 0.0f);
    for (int k = 0; k < 8; ++k) {
        const double hz = noteHz(figure[k]);
        Signal bell = fmTone(1.2, hz, 3.5, 0.9, 0.06, 0.002, 0.28);
        mix(bell, fmTone(0.6, hz * 2.0, 1.0, 0.3, 0.1, 0.002, 0.12), 0.0, 0.25);
        mixWrapped(s, bell, static_cast<size_t>(k) * n / 8, k % 2 ? 0.32 : 0.4);
    }
    Osc padA, padB;
    Signal air(n, 0.0f);
    Rng rng(701);
    const double padHzA = loopHz(noteHz(76), period), padHzB = loopHz(noteHz(83), period);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double tremolo = 0.75 + 0.25 * std::sin(TWO_PI * 4.0 * t);
        s[i] += static_cast<float>(0.1 * (padA.sine(padHzA) + 0.6 * padB.sine(padHzB)) * tremolo);
        air[i] = static_cast<float>(0.05 * rng.noise() * (0.7 + 0.3 * std::sin(TWO_PI * t / period)));
    }
    Biquad hp = Biquad::highpass(6000, 0.7);
    filterCircular(air, [&](float x) { return hp.run(x); });
    for (size_t i = 0; i < n; ++i)
        s[i] += air[i];
    // Round off the top so the chime sparkles without tiring the ear.
    Biquad lp = Biquad::lowpass(10000, 0.7);
    filterCircular(s, [&](float x) { return lp.run(x); });
    return mono(std::move(s), true);
}

Sound makeItemGet()
{
    // Taken: a quick rising run of chimes and a sparkle (also heard on a purchase in the store).
    Signal s = silence(1.0);
    static const int run[4] = {88, 92, 95, 100};
    for (int k = 0; k < 4; ++k) {
        const double hz = noteHz(run[k]);
        mix(s, fmTone(0.8, hz, 2.0, 1.4, 0.06, 0.002, 0.22), 0.065 * k, 0.5);
    }
    mix(s, fmTone(0.8, noteHz(107), 3.5, 1.0, 0.05, 0.002, 0.2), 0.26, 0.15);
    mix(s, noiseHit(0.5, 711, 6000, 14000, 0.02, 0.12), 0.2, 0.12);
    return mono(std::move(s));
}

}  // namespace sg
