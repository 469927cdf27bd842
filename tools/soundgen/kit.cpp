// tools/soundgen/kit.cpp — the generator's instruments (see kit.h).
#include "kit.h"

#include <algorithm>

namespace sg {

// Drives one sine oscillator through a pitch glide; because the oscillator's phase accumulates
// sample by sample, the falling pitch stays continuous rather than jumping.
Signal thump(double seconds, double hzStart, double hzEnd, double sweep, double tau)
{
    Signal s(frames(seconds));
    Osc osc;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        // The fixed 1.5 ms attack (about 66 frames) starts every thump from zero, so the first
        // sample does not click.
        s[i] = static_cast<float>(osc.sine(glide(t, hzStart, hzEnd, sweep)) * attackDecay(t, 0.0015, tau));
    }
    return s;
}

Signal noiseHit(double seconds, uint64_t seed, double lowHz, double highHz, double attack, double tau)
{
    Signal s(frames(seconds));
    Rng rng(seed);
    // Copying hp1 and lp1 before any run gives twins with the same coefficients and empty state.
    // Cascaded, they make steeper band edges, about −6 dB at each corner (twice the −3 dB of one Q
    // 0.707 section).
    Biquad hp1 = Biquad::highpass(lowHz, 0.707), hp2 = hp1;
    Biquad lp1 = Biquad::lowpass(highHz, 0.707), lp2 = lp1;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double x = lp2.run(lp1.run(hp2.run(hp1.run(rng.noise()))));
        s[i] = static_cast<float>(x * attackDecay(t, attack, tau));
    }
    return s;
}

Signal noiseSweep(double seconds, uint64_t seed, double hzStart, double hzEnd, double q, const Curve &amp)
{
    Signal s(frames(seconds));
    Rng rng(seed);
    Svf a, b;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        // The glide spans the whole sound, so the band centre reaches hzEnd exactly at the last
        // sample.
        const double hz = glide(t, hzStart, hzEnd, seconds);
        // Two band-passes in series: a clearer pitch to the whoosh; 1/q restores unit gain at the centre.
        const double x = b.run(a.run(rng.noise(), hz, q).bp / q, hz, q).bp / q;
        s[i] = static_cast<float>(x * amp.at(t) * 2.0);
    }
    return s;
}

// Each partial is computed from w·i directly rather than by an accumulated phase, so it neither
// drifts nor accumulates error, and every partial starts at phase 0.
Signal ring(double seconds, double fund, const std::vector<Partial> &partials, double attack)
{
    Signal s(frames(seconds));
    for (const Partial &p : partials) {
        const double hz = fund * p.ratio;
        // Partials at or above 0.45 × 44100 = 19845 Hz are dropped. For example, fund 2000 with
        // ratio 11 gives 22000 Hz and is skipped.
        if (hz >= 0.45 * SAMPLE_RATE)
            continue;
        const double w = TWO_PI * hz / SAMPLE_RATE;
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            s[i] += static_cast<float>(p.gain * std::sin(w * static_cast<double>(i)) * attackDecay(t, attack, p.tau));
        }
    }
    return s;
}

Signal fmTone(double seconds, double hz, double ratio, double index, double indexTau, double attack, double tau)
{
    Signal s(frames(seconds));
    Osc mod;
    // The carrier phase is kept in cycles and wrapped to [0, 1) so it keeps its precision in long
    // notes. The modulator output m is added in radians.
    double carrier = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double m = mod.sine(hz * ratio) * index * decay(t, indexTau);
        s[i] = static_cast<float>(std::sin(TWO_PI * carrier + m) * attackDecay(t, attack, tau));
        carrier += hz / SAMPLE_RATE;
        carrier -= std::floor(carrier);
    }
    return s;
}

Signal pluck(double hz, double seconds, uint64_t seed, double brightness, double sustain)
{
    Signal s(frames(seconds));
    // For example, hz 440 gives period 100.227, so len is 100. The all-pass then supplies the
    // remaining 0.227 sample with apC = 0.773 / 1.227 ≈ 0.63.
    const double period = static_cast<double>(SAMPLE_RATE) / hz;
    const size_t len = std::max<size_t>(2, static_cast<size_t>(period));
    const double frac = period - static_cast<double>(len);   // tuned by a first-order all-pass
    const double apC = (1.0 - frac) / (1.0 + frac);
    std::vector<double> line(len);
    Rng rng(seed);
    // The pick: noise softened by a one-pole low-pass; less brightness means a rounder, thumb-like pluck.
    double lp = 0;
    const double pick = 0.15 + 0.85 * std::clamp(brightness, 0.0, 1.0);
    for (double &x : line) {
        lp += pick * (rng.noise() - lp);
        x = lp;
    }
    // Removes the pick's average. The two-point average passes DC at gain `sustain`, so with
    // sustain 1 any offset would circulate forever.
    double mean = 0;
    for (double x : line)
        mean += x;
    mean /= static_cast<double>(len);
    for (double &x : line)
        x -= mean;
    size_t pos = 0;
    double prev = 0, apIn = 0, apOut = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // The sample read out is the unfiltered one. The slot is refilled with its averaged,
        // all-pass-tuned value, which comes round again one period later.
        const double cur = line[pos];
        const double avg = sustain * 0.5 * (cur + prev);
        prev = cur;
        // First-order all-pass: y = C·x + x[n−1] − C·y[n−1].
        const double tuned = apC * avg + apIn - apC * apOut;
        apIn = avg;
        apOut = tuned;
        line[pos] = tuned;
        pos = (pos + 1) % len;
        s[i] = static_cast<float>(cur);
    }
    return s;
}

Signal crackle(double seconds, uint64_t seed, double density, double lowHz, double highHz)
{
    Signal s(frames(seconds));
    Rng rng(seed);
    Biquad hp = Biquad::highpass(lowHz, 0.707);
    Biquad lp = Biquad::lowpass(highHz, 0.707);
    // Chance per sample. For example, density 20 gives about 0.00045, which is roughly 20 sparks a
    // second. A new spark replaces whatever is left of the last one.
    const double chance = density / SAMPLE_RATE;
    double spark = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // The seed's output depends on the order of draws: one uniform every sample, then a range
        // and a sign on each hit. Reordering them changes every file made from that seed.
        if (rng.uniform() < chance)
            spark = rng.range(0.4, 1.0) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
        const double x = spark * (0.6 + 0.4 * rng.noise());
        spark *= 0.93;  // each spark dies in about a third of a millisecond
        s[i] = static_cast<float>(lp.run(hp.run(x)));
    }
    return s;
}

const Vowel kVowelA{{730, 1090, 2440, 3400}, {1.0, 0.55, 0.28, 0.12}};
const Vowel kVowelO{{570, 840, 2410, 3300}, {1.0, 0.5, 0.18, 0.08}};
const Vowel kVowelU{{300, 870, 2240, 3200}, {1.0, 0.35, 0.12, 0.06}};
const Vowel kVowelE{{530, 1840, 2480, 3400}, {1.0, 0.5, 0.3, 0.12}};
const Vowel kVowelUh{{640, 1190, 2390, 3300}, {1.0, 0.5, 0.22, 0.1}};
const Vowel kVowelAe{{660, 1720, 2410, 3400}, {1.0, 0.55, 0.28, 0.12}};

// Both the centre and the gain of each formant are interpolated linearly; mix is not clamped.
// Halfway between A and O, the first formant is 730 + (570 − 730) × 0.5 = 650 Hz.
Vowel blendVowels(const Vowel &a, const Vowel &b, double mix)
{
    Vowel v;
    for (size_t i = 0; i < 4; ++i) {
        v.hz[i] = a.hz[i] + (b.hz[i] - a.hz[i]) * mix;
        v.gain[i] = a.gain[i] + (b.gain[i] - a.gain[i]) * mix;
    }
    return v;
}

Vowel scaleVowel(const Vowel &v, double factor)
{
    Vowel out = v;
    // Only the centres move; the gains are kept.
    for (double &hz : out.hz)
        hz *= factor;
    return out;
}

double Voice::run(double hz, const Vowel &vowel, double breath, double rough, double white)
{
    // A growl: the pitch and the level wobble irregularly some tens of times a second (noise slowed to below
    // 60 Hz), and every other cycle is louder (a subharmonic).
    if (!ready_) {
        flutter_.setHz(60.0);
        ready_ = true;
    }
    // At rough 1 the pitch swings at most ±0.12 × 1.5 = ±18%. The half-rate square (±1) scales
    // alternate cycles by 1 ± 0.6·rough.
    const double wobble = std::clamp(flutter_.run(white) * 9.0, -1.5, 1.5);
    double src = glottis_.saw(hz * (1.0 + rough * 0.12 * wobble));
    const double sub = sub_.square(hz * 0.5);
    src *= (1.0 + rough * 0.6 * sub) * (1.0 + rough * 0.5 * wobble);
    const double x = (1.0 - breath) * src + breath * 1.6 * white;
    double out = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Bandwidths are therefore 70, 95, 120 and 145 Hz. For example, 730 / 70 gives q ≈ 10.4.
        const double q = vowel.hz[i] / (70.0 + 25.0 * static_cast<double>(i));  // wider bands for the higher ones
        out += vowel.gain[i] * formants_[i].run(x, vowel.hz[i], q).bp / q;
    }
    return tilt_.run(out);
}

Signal voiceShot(const VoiceShot &v)
{
    Signal s(frames(v.seconds));
    Voice voice;
    Rng rng(v.seed);
    double wander = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double white = rng.noise();
        // Two noise draws per sample, in this order: one for breath and one for the walk. The 0.05
        // leak pulls the walk back toward zero.
        wander += 0.002 * (rng.noise() - wander * 0.05);     // slow random walk, kept near zero
        // The clamp bounds the wander to three times jitter; jitter 0.01 allows ±3%.
        const double hz = v.pitch.at(t) * (1.0 + v.jitter * std::clamp(wander, -3.0, 3.0));
        // With no vowelMix points, the voice stays on `from`.
        const Vowel vowel = blendVowels(v.from, v.to, v.vowelMix.points.empty() ? 0.0 : v.vowelMix.at(t));
        s[i] = static_cast<float>(voice.run(hz, vowel, v.breath, v.rough, white) * v.amp.at(t));
    }
    return s;
}

Reverb::Reverb(double roomSize, double damping) : feedback_(roomSize), damp_(damping)
{
    static const size_t combLen[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const size_t apLen[4] = {556, 441, 341, 225};
    constexpr size_t spread = 23;
    // The right side's delays are 23 samples longer, so the two sides decorrelate from the same
    // mono input.
    for (size_t i = 0; i < 8; ++i) {
        combL_[i].buf.assign(combLen[i], 0.0f);
        combR_[i].buf.assign(combLen[i] + spread, 0.0f);
    }
    for (size_t i = 0; i < 4; ++i) {
        apL_[i].buf.assign(apLen[i], 0.0f);
        apR_[i].buf.assign(apLen[i] + spread, 0.0f);
    }
}

void Reverb::run(double in, double &outL, double &outR)
{
    auto side = [&](std::array<Comb, 8> &combs, std::array<AllPass, 4> &aps) {
        double acc = 0;
        for (Comb &c : combs) {
            const double y = c.buf[c.pos];
            // Damping is a one-pole low-pass in each comb's feedback: damp_ 0 leaves highs
            // undamped, and feedback_ sets how long the tail lasts.
            c.store = y * (1.0 - damp_) + c.store * damp_;
            c.buf[c.pos] = static_cast<float>(in + c.store * feedback_);
            c.pos = (c.pos + 1) % c.buf.size();
            acc += y;
        }
        for (AllPass &a : aps) {
            const double b = a.buf[a.pos];
            a.buf[a.pos] = static_cast<float>(acc + b * 0.5);
            a.pos = (a.pos + 1) % a.buf.size();
            acc = b - acc;
        }
        return acc;
    };
    // Multiplying by 0.125 averages the eight combs.
    outL = side(combL_, apL_) * 0.125;
    outR = side(combR_, apR_) * 0.125;
}

Signal foldLoop(const Signal &rendered, size_t period, size_t fade, bool equalPower)
{
    Signal out(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(std::min(period, rendered.size())));
    out.resize(period, 0.0f);
    // The fade cannot exceed the frames rendered past the period. For example, period 1000,
    // rendered 1200 and fade 300 give a fade of 200; with no overrun there is no crossfade.
    fade = std::min({fade, period, rendered.size() > period ? rendered.size() - period : size_t{0}});
    for (size_t i = 0; i < fade; ++i) {
        // Sampling at mid-frame keeps both gains strictly between 0 and 1. Equal-power (sin² +
        // cos² = 1) holds the level for unrelated takes; linear holds it for identical ones.
        const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
        const double in = equalPower ? std::sin(0.5 * PI * x) : x;
        const double outGain = equalPower ? std::cos(0.5 * PI * x) : 1.0 - x;
        out[i] = static_cast<float>(in * rendered[i] + outGain * rendered[period + i]);
    }
    return out;
}

Signal startAtQuietest(const Signal &loop, double windowSeconds)
{
    const size_t n = loop.size();
    const size_t w = std::min(n, std::max<size_t>(1, frames(windowSeconds)));
    if (n == 0)
        return loop;
    double sum = 0;
    for (size_t i = 0; i < w; ++i)
        sum += static_cast<double>(loop[i]) * loop[i];
    double best = sum;
    size_t bestStart = 0;
    // A running sum of squares over a wrapped window, updated in O(1) per step. The strict < keeps
    // the earliest of equal minima.
    for (size_t i = 1; i < n; ++i) {
        const float leaving = loop[i - 1], entering = loop[(i + w - 1) % n];
        sum += static_cast<double>(entering) * entering - static_cast<double>(leaving) * leaving;
        if (sum < best) {
            best = sum;
            bestStart = i;
        }
    }
    // The start moves to the centre of the quietest window. For example, n 1000, w 100 and
    // bestStart 950 give a start of 0.
    const size_t start = (bestStart + w / 2) % n;
    Signal out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = loop[(start + i) % n];
    return out;
}

double loopHz(double hz, double periodSeconds)
{
    // The cycle count per period is rounded, with a minimum of 1. For example, 441.7 Hz over 0.3 s
    // gives 132.51, which rounds to 133 and yields 443.33 Hz.
    return std::max(1.0, std::round(hz * periodSeconds)) / periodSeconds;
}

}  // namespace sg
