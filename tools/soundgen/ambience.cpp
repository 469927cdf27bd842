// tools/soundgen/ambience.cpp — the bed under every game: a soft wind that gusts and turns, over a low open drone
// (D and A) that breathes slowly. Stereo, 32 seconds round. It stays below 1 kHz for the most part, where the game's
// own signals are few, and has nothing in it that starts or stops, so it never passes for an event.
#include "kit.h"
#include "recipes.h"

namespace sg {

Sound makeAmbience()
{
    constexpr double period = 32.0;
    const size_t n = frames(period);

    // Noise tables one period long, so the wind is the same on every turn of the circle.
    std::vector<float> noiseA(n), noiseB(n);
    Rng rng(1601);
    for (size_t i = 0; i < n; ++i) {
        noiseA[i] = static_cast<float>(rng.noise());
        noiseB[i] = static_cast<float>(rng.noise());
    }

    struct Drone {
        int midi;
        double level, lfoCycles, lfoPhase, pan;
    };
    static const Drone drones[] = {
        {38, 0.22, 1, 0.0, 0.0},  {45, 0.16, 2, 1.3, -0.3}, {50, 0.12, 3, 2.1, 0.3},
        {57, 0.07, 2, 4.0, -0.5}, {64, 0.035, 5, 0.7, 0.5},
    };
    Osc droneOsc[5];
    double droneHz[5];
    for (size_t k = 0; k < 5; ++k)
        droneHz[k] = loopHz(noteHz(drones[k].midi), period);

    Pink pinkL, pinkR;
    Svf windL, windR;
    Biquad soften = Biquad::lowpass(2500, 0.7), softenR = soften;
    Signal left(n), right(n);
    double sweepL = 0, sweepR = 0, gustL = 0, gustR = 0, swell[5] = {};
    // Two turns: the filters settle on the first, the second is kept and joins its own start.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            const double w = TWO_PI * t / period;
            const double shared = noiseA[i];
            const double l = pinkL.run(0.7 * shared + 0.3 * noiseB[i]);
            const double r = pinkR.run(0.7 * shared - 0.3 * noiseB[i]);
            // The wind's slow controls move a step every 32 samples (under a millisecond): smooth to the ear.
            if (i % 32 == 0) {
                sweepL = 420.0 * std::pow(2.0, 0.8 * std::sin(w + 0.4) + 0.3 * std::sin(3 * w));
                sweepR = 420.0 * std::pow(2.0, 0.8 * std::sin(w + 1.4) + 0.3 * std::sin(3 * w + 2.0));
                gustL = 0.55 + 0.45 * (0.5 + 0.5 * std::sin(2 * w + 0.3)) * (0.7 + 0.3 * std::sin(5 * w));
                gustR = 0.55 + 0.45 * (0.5 + 0.5 * std::sin(2 * w + 1.1)) * (0.7 + 0.3 * std::sin(5 * w + 1));
                for (size_t k = 0; k < 5; ++k)
                    swell[k] = 0.6 + 0.4 * std::sin(drones[k].lfoCycles * w + drones[k].lfoPhase);
            }
            double outL = 0.9 * windL.run(l, sweepL, 0.9).bp * gustL;
            double outR = 0.9 * windR.run(r, sweepR, 0.9).bp * gustR;
            for (size_t k = 0; k < 5; ++k) {
                const Drone &d = drones[k];
                const double p = droneOsc[k].phase;
                droneOsc[k].sine(droneHz[k]);
                const double tone = (std::sin(TWO_PI * p) + 0.15 * std::sin(TWO_PI * 2 * p)) * d.level * swell[k];
                const double angle = (d.pan + 1.0) * PI / 4.0;
                outL += tone * std::cos(angle) * 0.5;
                outR += tone * std::sin(angle) * 0.5;
            }
            left[i] = static_cast<float>(soften.run(outL));
            right[i] = static_cast<float>(softenR.run(outR));
        }
    }
    return stereo(std::move(left), std::move(right), true);
}

}  // namespace sg
