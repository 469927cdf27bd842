// tools/soundgen/dsp.cpp — building blocks of the generator (see dsp.h).
#include "dsp.h"

#include <algorithm>

namespace sg {

size_t frames(double seconds)
{
    return seconds <= 0 ? 0 : static_cast<size_t>(std::llround(seconds * SAMPLE_RATE));
}

Signal silence(double seconds)
{
    return Signal(frames(seconds), 0.0f);
}

// Equal temperament around note 69 at 440 Hz: note 57 gives 220 Hz, note 50 about 146.8 Hz.
double noteHz(double midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

double gainToDb(double gain)
{
    // At or below 1e-10 the result is held at -200 dB, so zero never reaches log10.
    return gain <= 1e-10 ? -200.0 : 20.0 * std::log10(gain);
}

uint64_t Rng::next()
{
    // The state moves by a fixed odd step on each call and is mixed by xor-shifts and multiplies,
    // so one seed always yields the same sequence.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform()
{
    // The top 53 bits scaled by 2^-53 give a double in [0, 1) with every value exactly
    // representable.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::range(double lo, double hi)
{
    return lo + (hi - lo) * uniform();
}

int Rng::pick(int count)
{
    return count <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(count));
}

double decay(double t, double tau)
{
    return t < 0 ? 0.0 : std::exp(-t / tau);
}

double attackDecay(double t, double attack, double tau)
{
    if (t < 0)
        return 0.0;
    // A raised-cosine rise to 1 over the attack, then exponential decay, meeting at t = attack
    // without a jump; attack 0.01, tau 0.1: 0.5 at 0.005, about 0.37 at 0.11.
    if (t < attack)
        return 0.5 - 0.5 * std::cos(PI * t / attack);
    return std::exp(-(t - attack) / tau);
}

double smoothStep(double t, double t0, double t1)
{
    // The end checks come before the division, so t0 == t1 works as a hard step.
    if (t <= t0)
        return 0.0;
    if (t >= t1)
        return 1.0;
    return 0.5 - 0.5 * std::cos(PI * (t - t0) / (t1 - t0));
}

double window(double t, double length, double fadeIn, double fadeOut)
{
    if (t < 0 || t > length)
        return 0.0;
    double g = 1.0;
    if (fadeIn > 0 && t < fadeIn)
        g *= smoothStep(t, 0, fadeIn);
    if (fadeOut > 0 && t > length - fadeOut)
        g *= 1.0 - smoothStep(t, length - fadeOut, length);
    return g;
}

double Curve::at(double t) const
{
    // Points are read as in time order; outside them the end values hold, and two points at one
    // time jump to the later value.
    if (points.empty())
        return 0.0;
    if (t <= points.front().first)
        return points.front().second;
    for (size_t i = 1; i < points.size(); ++i) {
        if (t <= points[i].first) {
            const auto &[t0, v0] = points[i - 1];
            const auto &[t1, v1] = points[i];
            return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
        }
    }
    return points.back().second;
}

double glide(double t, double a, double b, double length)
{
    if (t <= 0)
        return a;
    if (t >= length)
        return b;
    // An exponential path, so a must be nonzero and of b's sign: 100 to 400 over 1 s passes 200 at
    // 0.5 s.
    return a * std::pow(b / a, t / length);
}

Svf::Out Svf::run(double x, double hz, double q)
{
    // Coefficients are recomputed only when hz or q change; cutoff is held between 5 Hz and 0.45
    // of the sample rate, and q is floored at 0.05, so k is at most 20.
    if (hz != hz_ || q != q_) {
        hz_ = hz;
        q_ = q;
        const double g = std::tan(PI * std::clamp(hz, 5.0, 0.45 * SAMPLE_RATE) / SAMPLE_RATE);
        k_ = 1.0 / std::max(q, 0.05);
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    // A trapezoidal state-variable step: v1 is the band-pass output, v2 the low-pass, and x - k*v1
    // - v2 the high-pass.
    const double v3 = x - ic2;
    const double v1 = a1_ * ic1 + a2_ * v3;
    const double v2 = ic2 + a2_ * ic1 + a3_ * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    return {v2, v1, x - k_ * v1 - v2};
}

namespace {

struct Rbj {
    double w0, cosw, sinw;
    explicit Rbj(double hz)
    {
        w0 = TWO_PI * std::clamp(hz, 1.0, 0.49 * SAMPLE_RATE) / SAMPLE_RATE;
        cosw = std::cos(w0);
        sinw = std::sin(w0);
    }
};

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}

}  // namespace

Biquad Biquad::lowpass(double hz, double q)
{
    Rbj r(hz);
    const double alpha = r.sinw / (2 * q);
    return normalised((1 - r.cosw) / 2, 1 - r.cosw, (1 - r.cosw) / 2, 1 + alpha, -2 * r.cosw, 1 - alpha);
}

Biquad Biquad::highpass(double hz, double q)
{
    Rbj r(hz);
    const double alpha = r.sinw / (2 * q);
    return normalised((1 + r.cosw) / 2, -(1 + r.cosw), (1 + r.cosw) / 2, 1 + alpha, -2 * r.cosw, 1 - alpha);
}

Biquad Biquad::bandpass(double hz, double q)
{
    Rbj r(hz);
    const double alpha = r.sinw / (2 * q);
    return normalised(alpha, 0, -alpha, 1 + alpha, -2 * r.cosw, 1 - alpha);
}

Biquad Biquad::peak(double hz, double q, double gainDb)
{
    Rbj r(hz);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = r.sinw / (2 * q);
    return normalised(1 + alpha * a, -2 * r.cosw, 1 - alpha * a, 1 + alpha / a, -2 * r.cosw, 1 - alpha / a);
}

Biquad Biquad::highShelf(double hz, double gainDb)
{
    Rbj r(hz);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = r.sinw / 2 * std::sqrt(2.0);
    const double sq = 2 * std::sqrt(a) * alpha;
    return normalised(a * ((a + 1) + (a - 1) * r.cosw + sq), -2 * a * ((a - 1) + (a + 1) * r.cosw),
                      a * ((a + 1) + (a - 1) * r.cosw - sq), (a + 1) - (a - 1) * r.cosw + sq,
                      2 * ((a - 1) - (a + 1) * r.cosw), (a + 1) - (a - 1) * r.cosw - sq);
}

Biquad Biquad::lowShelf(double hz, double gainDb)
{
    Rbj r(hz);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = r.sinw / 2 * std::sqrt(2.0);
    const double sq = 2 * std::sqrt(a) * alpha;
    return normalised(a * ((a + 1) - (a - 1) * r.cosw + sq), 2 * a * ((a - 1) - (a + 1) * r.cosw),
                      a * ((a + 1) - (a - 1) * r.cosw - sq), (a + 1) + (a - 1) * r.cosw + sq,
                      -2 * ((a - 1) + (a + 1) * r.cosw), (a + 1) + (a - 1) * r.cosw - sq);
}

double Biquad::run(double x)
{
    // Transposed direct form II.
    const double y = b0 * x + z1;
    // z1 and z2 carry state between calls, so each Biquad must filter a single stream; ambience
    // copies soften to get a second one.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

void OnePole::setHz(double hz)
{
    a = 1.0 - std::exp(-TWO_PI * hz / SAMPLE_RATE);
}

namespace {

// The polyBLEP residual that rounds off a saw or square step at phase t for a phase increment dt.
double blep(double t, double dt)
{
    // Within one increment after the step (t < dt) and one before it (t > 1 - dt) the residual is
    // a quadratic; elsewhere it is 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double advance(double &phase, double hz)
{
    // The increment is held between 0 and half a cycle, so a negative rate freezes the phase; the
    // phase stays in [0, 1).
    const double dt = std::clamp(hz / SAMPLE_RATE, 0.0, 0.5);
    phase += dt;
    phase -= std::floor(phase);
    return dt;
}

}  // namespace

double Osc::sine(double hz)
{
    const double out = std::sin(TWO_PI * phase);
    advance(phase, hz);
    return out;
}

double Osc::saw(double hz)
{
    const double dt = std::clamp(hz / SAMPLE_RATE, 1e-9, 0.5);
    const double out = 2.0 * phase - 1.0 - blep(phase, dt);
    advance(phase, hz);
    return out;
}

double Osc::square(double hz, double width)
{
    const double dt = std::clamp(hz / SAMPLE_RATE, 1e-9, 0.5);
    double out = phase < width ? 1.0 : -1.0;
    out += blep(phase, dt);
    // The falling edge at phase == width gets its own residual, computed on the phase measured
    // from that edge.
    double shifted = phase - width;
    shifted -= std::floor(shifted);
    out -= blep(shifted, dt);
    advance(phase, hz);
    return out;
}

double Osc::triangle(double hz)
{
    // A leaky integral of the band-limited square.
    const double dt = std::clamp(hz / SAMPLE_RATE, 1e-9, 0.5);
    // square() advances this oscillator's phase, so triangle and square calls on one Osc share it;
    // the 0.999 leak drains any DC the integral would gather.
    const double sq = square(hz);
    tri = 0.999 * tri + 4.0 * dt * sq;
    return tri;
}

double Pink::run(double white)
{
    // Six leaky integrators at spaced rates plus a direct term approximate a pink slope; b6 adds
    // the previous sample's share, and 0.11 scales the sum down.
    b0 = 0.99886 * b0 + white * 0.0555179;
    b1 = 0.99332 * b1 + white * 0.0750759;
    b2 = 0.96900 * b2 + white * 0.1538520;
    b3 = 0.86650 * b3 + white * 0.3104856;
    b4 = 0.55000 * b4 + white * 0.5329522;
    b5 = -0.7616 * b5 - white * 0.0168980;
    const double out = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
    b6 = white * 0.115926;
    return out * 0.11;
}

void mix(Signal &dst, const Signal &src, double atSeconds, double gain)
{
    // dst grows as needed to hold src, and the start time is rounded to a frame.
    const size_t at = frames(atSeconds);
    if (dst.size() < at + src.size())
        dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[at + i] += static_cast<float>(src[i] * gain);
}

void mixWrapped(Signal &dst, const Signal &src, size_t at, double gain)
{
    if (dst.empty())
        return;
    // Samples that run past the end of dst wrap to its start, so a loop joins; an empty dst is
    // left alone.
    for (size_t i = 0; i < src.size(); ++i)
        dst[(at + i) % dst.size()] += static_cast<float>(src[i] * gain);
}

void scale(Signal &s, double gain)
{
    for (float &x : s)
        x = static_cast<float>(x * gain);
}

double peakOf(const Signal &s)
{
    double p = 0;
    for (float x : s)
        p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

}  // namespace sg
