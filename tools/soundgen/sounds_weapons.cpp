// tools/soundgen/sounds_weapons.cpp — the six weapons, numbered as their files are: 0 fists, 1 knife, 2 gun,
// 3 machine gun, 4 pusher, 5 taser. Each has a fire sound that names it (a swing, a blade, a shot, a burst round,
// an air blast, an electric crack), a draw sound, and two hit sounds placed at the enemy.
#include "kit.h"
#include "recipes.h"

namespace sg {

namespace {

// A small mechanical click: a tick of noise and two short metal partials.
Signal click(double hz, uint64_t seed, double ringTau)
{
    Signal s = noiseHit(0.04, seed, 1800, 12000, 0.0002, 0.002);
    mix(s, ring(0.08, hz, {{1.0, 0.5, ringTau}, {1.58, 0.35, ringTau * 0.7}, {2.43, 0.2, ringTau * 0.5}}), 0.0, 0.6);
    return s;
}

// An electric buzz: a square wave with its level jumping about, through a band-pass.
Signal buzz(double seconds, double hz, uint64_t seed, double centreHz)
{
    Signal s(frames(seconds));
    Osc osc;
    Rng rng(seed);
    Svf bp;
    double level = 1.0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i % 200 == 0)
            level = rng.range(0.3, 1.0);
        s[i] = static_cast<float>(bp.run(osc.square(hz), centreHz, 1.2).bp * level);
    }
    return s;
}

Signal swing(double seconds, uint64_t seed, double fromHz, double peakHz, double toHz, double q)
{
    // A swished limb or blade: the band-pass rises to the middle of the stroke, then falls.
    Signal s(frames(seconds));
    Rng rng(seed);
    Svf a, b;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double x = t / seconds;
        const double hz = x < 0.4 ? glide(x, fromHz, peakHz, 0.4) : glide(x - 0.4, peakHz, toHz, 0.6);
        const double env = std::sin(PI * std::pow(x, 0.7));
        const double y = b.run(a.run(rng.noise(), hz, q).bp / q, hz, q).bp / q;
        s[i] = static_cast<float>(2.0 * y * env * env);
    }
    return s;
}

// A gunshot's parts, shared by the gun and the machine gun with different weights.
struct ShotShape {
    double length, crack, crackTau, body, bodyHz, bodyTau, boom, boomHz, boomTau, tail, tailTau;
};

Signal shot(const ShotShape &v, uint64_t seed)
{
    Signal s = silence(v.length);
    mix(s, noiseHit(0.05, seed, 1200, 16000, 0.0001, v.crackTau), 0.0, v.crack);
    mix(s, noiseHit(0.3, seed + 1, 200, v.bodyHz, 0.0004, v.bodyTau), 0.0, v.body);
    mix(s, thump(0.3, v.boomHz * 1.8, v.boomHz, 0.025, v.boomTau), 0.0, v.boom);
    if (v.tail > 0)
        mix(s, noiseHit(v.length, seed + 2, 150, 1500, 0.01, v.tailTau), 0.004, v.tail);
    s.resize(frames(v.length));  // the parts ring longer than the shot is allowed to last
    return s;
}

Sound fistsFire()
{
    // A punch thrown through the air.
    Signal s = swing(0.2, 801, 450, 1300, 600, 1.5);
    return mono(std::move(s));
}

Sound knifeFire()
{
    // A blade cutting the air: thinner and higher than the fist's swing, with a faint ring of steel.
    Signal s = swing(0.17, 811, 1600, 5200, 2600, 2.8);
    mix(s, ring(0.25, 3150, {{1.0, 0.4, 0.12}, {1.62, 0.3, 0.08}, {2.31, 0.15, 0.05}}, 0.02), 0.04, 0.25);
    return mono(std::move(s));
}

Sound gunFire()
{
    // A single pistol shot: a hard crack, a mid body, a low boom and a short room tail.
    return mono(shot({0.6, 1.0, 0.007, 0.9, 2600, 0.05, 0.9, 70, 0.1, 0.25, 0.16}, 821));
}

Sound machineGunFire()
{
    // One round of the machine gun, played every tenth of a second: lower, tighter and shorter than the pistol,
    // with the clack of the action, and over before the next round starts.
    Signal s = shot({0.095, 0.8, 0.004, 1.0, 1400, 0.022, 1.0, 58, 0.03, 0.0, 0.0}, 831);
    mix(s, click(1900, 832, 0.012), 0.012, 0.4);
    s.resize(frames(0.095));
    return mono(std::move(s));
}

Sound pusherFire()
{
    // A pneumatic blast: a deep "whoomp" and a rush of air falling in pitch, then a hiss of released pressure.
    Signal s = silence(0.6);
    mix(s, thump(0.4, 80, 38, 0.06, 0.12), 0.0, 1.0);
    mix(s, noiseSweep(0.4, 841, 2200, 380, 0.8, Curve{{{0, 0}, {0.02, 1}, {0.15, 0.6}, {0.4, 0}}}), 0.0, 0.9);
    mix(s, noiseHit(0.35, 842, 4000, 12000, 0.02, 0.09), 0.12, 0.18);
    return mono(std::move(s));
}

Sound taserFire()
{
    // The taser's discharge: a dense crackle of sparks over a harsh electric buzz, with a falling zap.
    const double length = 0.45;
    Signal s = silence(length);
    Signal sparks = crackle(length, 851, 900, 1500, 12000);
    Signal hum = buzz(length, 120, 852, 2200);
    Signal zap(frames(length));
    Osc osc;
    Biquad lp = Biquad::lowpass(7000, 0.7);
    for (size_t i = 0; i < zap.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        zap[i] = static_cast<float>(lp.run(osc.saw(glide(t, 3200, 1100, 0.3))) * 0.3);
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double env = window(t, length, 0.005, 0.08);
        s[i] = static_cast<float>((1.2 * sparks[i] + 0.6 * hum[i] + 0.25 * zap[i]) * env);
    }
    return mono(std::move(s));
}

}  // namespace

Sound makeWeaponFire(int weapon)
{
    switch (weapon) {
    case 0: return fistsFire();
    case 1: return knifeFire();
    case 2: return gunFire();
    case 3: return machineGunFire();
    case 4: return pusherFire();
    default: return taserFire();
    }
}

Sound makeWeaponDraw(int weapon)
{
    Signal s;
    switch (weapon) {
    case 0:
        // Fists up: cloth rustles and the knuckles crack.
        s = silence(0.45);
        mix(s, noiseHit(0.3, 901, 1500, 6000, 0.05, 0.07), 0.0, 0.35);
        mix(s, click(2900, 902, 0.004), 0.12, 0.7);
        mix(s, click(3300, 903, 0.004), 0.19, 0.6);
        mix(s, click(2600, 904, 0.004), 0.24, 0.8);
        break;
    case 1: {
        // The knife drawn: steel sliding out of its sheath, rising, and ringing once free.
        s = silence(0.8);
        mix(s, noiseSweep(0.35, 911, 2000, 6500, 3.0, Curve{{{0, 0.2}, {0.25, 1.0}, {0.35, 0}}}), 0.0, 0.9);
        mix(s, ring(0.5, 2780, {{1.0, 0.6, 0.3}, {1.58, 0.4, 0.2}, {2.27, 0.3, 0.12}, {3.1, 0.15, 0.08}}, 0.003),
            0.33, 0.5);
        break;
    }
    case 2:
        // The pistol's slide pulled back and let go: click, scrape, clack.
        s = silence(0.4);
        mix(s, click(3100, 921, 0.02), 0.0, 0.7);
        mix(s, noiseHit(0.1, 922, 3000, 7000, 0.02, 0.03), 0.03, 0.25);
        mix(s, click(2500, 923, 0.03), 0.17, 1.0);
        mix(s, thump(0.08, 260, 160, 0.02, 0.02), 0.17, 0.4);
        break;
    case 3:
        // The machine gun's heavy bolt charged: a deeper, longer "chk ... CHAK".
        s = silence(0.6);
        mix(s, click(1500, 931, 0.03), 0.0, 0.7);
        mix(s, noiseHit(0.2, 932, 1500, 5000, 0.05, 0.05), 0.04, 0.3);
        mix(s, click(1150, 933, 0.05), 0.28, 1.0);
        mix(s, thump(0.15, 180, 95, 0.03, 0.04), 0.28, 0.7);
        break;
    case 4: {
        // The pusher primed: a motor whirring up, then a pressurised "pssht" and a clunk.
        s = silence(0.8);
        Signal whir(frames(0.5));
        Osc osc;
        Biquad lp = Biquad::lowpass(1200, 0.8);
        for (size_t i = 0; i < whir.size(); ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            whir[i] = static_cast<float>(lp.run(osc.saw(glide(t, 60, 220, 0.45))) * window(t, 0.5, 0.05, 0.08));
        }
        mix(s, whir, 0.0, 0.5);
        mix(s, noiseHit(0.3, 941, 2500, 10000, 0.005, 0.06), 0.45, 0.45);
        mix(s, click(900, 942, 0.04), 0.5, 0.7);
        break;
    }
    default: {
        // The taser charging: a whine climbing as the capacitor fills, then two short "ready" beeps.
        s = silence(0.85);
        Signal whine(frames(0.55));
        Osc osc;
        for (size_t i = 0; i < whine.size(); ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            const double hz = glide(t, 500, 3400, 0.55);
            whine[i] = static_cast<float>((osc.sine(hz) + 0.2 * std::sin(TWO_PI * 2 * osc.phase)) *
                                          window(t, 0.55, 0.02, 0.03));
        }
        mix(s, whine, 0.0, 0.4);
        mix(s, crackle(0.5, 951, 60, 2000, 9000), 0.05, 0.5);
        mix(s, fmTone(0.08, 2400, 1.0, 0.3, 0.05, 0.002, 0.05), 0.6, 0.35);
        mix(s, fmTone(0.1, 2400, 1.0, 0.3, 0.05, 0.002, 0.06), 0.7, 0.35);
        break;
    }
    }
    return mono(std::move(s));
}

Sound makeWeaponHit(int weapon, int variant)
{
    const bool second = variant == 2;
    const uint64_t seed = 1000 + static_cast<uint64_t>(weapon) * 20 + static_cast<uint64_t>(variant);
    Signal s;
    switch (weapon) {
    case 0:
        // A punch landing: a low smack; the second is a double-slap of a combination.
        s = silence(0.3);
        mix(s, thump(0.25, second ? 170 : 190, second ? 80 : 90, 0.03, 0.05), 0.0, 0.9);
        mix(s, noiseHit(0.12, seed, 600, 6000, 0.0005, 0.022), 0.0, 1.0);
        if (second)
            mix(s, noiseHit(0.1, seed + 1, 700, 7000, 0.0005, 0.018), 0.045, 0.8);
        break;
    case 1:
        // A stab (a wet, squelching "thk") or a slash (a bright cut falling in pitch).
        s = silence(0.3);
        mix(s, thump(0.15, 210, 95, 0.02, 0.03), 0.0, 0.7);
        if (second)
            mix(s, noiseSweep(0.18, seed, 6000, 1500, 2.0, Curve{{{0, 0}, {0.01, 1}, {0.18, 0}}}), 0.0, 0.9);
        else
            mix(s, noiseSweep(0.2, seed, 1200, 500, 4.0, Curve{{{0, 0}, {0.01, 1}, {0.2, 0}}}), 0.0, 1.0);
        break;
    case 2:
        // A bullet striking: a thwack; the second glances off with a short whistle.
        s = silence(second ? 0.4 : 0.3);
        mix(s, noiseHit(0.15, seed, 300, 3500, 0.0004, 0.03), 0.0, 0.9);
        mix(s, thump(0.2, 160, 80, 0.02, 0.04), 0.0, 0.7);
        if (second) {
            Signal whistle(frames(0.3));
            Osc osc;
            for (size_t i = 0; i < whistle.size(); ++i) {
                const double t = static_cast<double>(i) / SAMPLE_RATE;
                whistle[i] = static_cast<float>(osc.sine(glide(t, 3300, 1700, 0.3)) * attackDecay(t, 0.01, 0.09));
            }
            mix(s, whistle, 0.01, 0.3);
        }
        break;
    case 3:
        // A burst's rounds striking: smaller, drier thwacks.
        s = silence(0.18);
        mix(s, noiseHit(0.1, seed, 500, 5000, 0.0003, second ? 0.012 : 0.018), 0.0, 0.8);
        mix(s, thump(0.12, second ? 180 : 150, 85, 0.015, 0.025), 0.0, 0.6);
        break;
    case 4:
        // The air blast hitting: a heavy, soft "boomf"; the second rolls a little longer.
        s = silence(0.45);
        if (second) {
            mix(s, thump(0.4, 78, 35, 0.06, 0.12), 0.0, 0.8);
            mix(s, thump(0.3, 125, 58, 0.04, 0.07), 0.085, 0.8);
            mix(s, noiseHit(0.3, seed, 80, 1400, 0.002, 0.07), 0.0, 0.7);
        } else {
            mix(s, thump(0.4, 95, 42, 0.05, 0.1), 0.0, 1.0);
            mix(s, noiseHit(0.3, seed, 80, 1000, 0.002, 0.05), 0.0, 0.7);
        }
        // The puff of air around the blow, which carries its place to the ear.
        mix(s, noiseHit(0.3, seed + 5, 1200, 9000, 0.004, 0.06), 0.0, 0.35);
        break;
    default:
        // The taser's barbs biting: a burst of sizzling crackle over a buzz.
        s = silence(0.35);
        {
            Signal sparks = crackle(0.35, seed, second ? 1400 : 1000, 1200, 12000);
            Signal hum = buzz(0.35, second ? 140 : 100, seed + 1, 1800);
            for (size_t i = 0; i < s.size(); ++i) {
                const double t = static_cast<double>(i) / SAMPLE_RATE;
                s[i] = static_cast<float>((1.2 * sparks[i] + 0.5 * hum[i]) * attackDecay(t, 0.002, 0.09));
            }
        }
        break;
    }
    return mono(std::move(s));
}

}  // namespace sg
