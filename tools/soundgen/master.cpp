// tools/soundgen/master.cpp — DC removal, edges, loudness and peak limiting (see master.h).
#include "master.h"

#include <algorithm>
#include <deque>

namespace sg {

Sound mono(Signal s, bool loop)
{
    Sound out;
    out.channels.push_back(std::move(s));
    out.loop = loop;
    return out;
}

Sound stereo(Signal left, Signal right, bool loop)
{
    Sound out;
    const size_t n = std::max(left.size(), right.size());
    left.resize(n, 0.0f);
    right.resize(n, 0.0f);
    out.channels.push_back(std::move(left));
    out.channels.push_back(std::move(right));
    out.loop = loop;
    return out;
}

namespace {

// The index of `k − offset` in a signal of n samples: wrapped for a loop, or n (meaning "outside") for a one-shot.
size_t shifted(size_t k, size_t offset, size_t n, bool circular)
{
    const long long idx = static_cast<long long>(k) - static_cast<long long>(offset);
    if (circular) {
        const long long m = static_cast<long long>(n);
        return static_cast<size_t>(((idx % m) + m) % m);
    }
    return idx < 0 || idx >= static_cast<long long>(n) ? n : static_cast<size_t>(idx);
}

// out[i] = min of v over [i − h, i + h]; outside a one-shot the value is `outside`.
std::vector<double> slidingMin(const std::vector<double> &v, size_t h, bool circular, double outside)
{
    const size_t n = v.size();
    std::vector<double> ext(n + 2 * h);
    for (size_t k = 0; k < ext.size(); ++k) {
        const size_t idx = shifted(k, h, n, circular);
        ext[k] = idx < n ? v[idx] : outside;
    }
    std::vector<double> out(n);
    std::deque<size_t> q;  // indices of ext with increasing values
    const size_t width = 2 * h + 1;
    for (size_t k = 0; k < ext.size(); ++k) {
        while (!q.empty() && ext[q.back()] >= ext[k])
            q.pop_back();
        q.push_back(k);
        if (q.front() + width <= k)
            q.pop_front();
        if (k + 1 >= width)
            out[k + 1 - width] = ext[q.front()];
    }
    return out;
}

// out[i] = mean of v over [i − h, i + h].
std::vector<double> slidingMean(const std::vector<double> &v, size_t h, bool circular, double outside)
{
    const size_t n = v.size();
    std::vector<double> prefix(n + 2 * h + 1, 0.0);
    for (size_t k = 0; k < n + 2 * h; ++k) {
        const size_t idx = shifted(k, h, n, circular);
        prefix[k + 1] = prefix[k] + (idx < n ? v[idx] : outside);
    }
    std::vector<double> out(n);
    const double width = static_cast<double>(2 * h + 1);
    for (size_t i = 0; i < n; ++i)
        out[i] = (prefix[i + 2 * h + 1] - prefix[i]) / width;
    return out;
}

Signal kWeighted(const Signal &s, bool loop)
{
    Biquad shelf = Biquad::highShelf(1682.0, 4.0);
    Biquad hp = Biquad::highpass(38.0, 0.5);
    Signal out = s;
    auto f = [&](float x) { return hp.run(shelf.run(x)); };
    if (loop)
        filterCircular(out, f);
    else
        for (float &x : out)
            x = static_cast<float>(f(x));
    return out;
}

double peakAll(const Sound &sound)
{
    double p = 0;
    for (const Signal &ch : sound.channels)
        p = std::max(p, peakOf(ch));
    return p;
}

}  // namespace

double loudnessDb(const Sound &sound)
{
    const size_t n = sound.length();
    if (n == 0)
        return -200.0;
    std::vector<double> power(n, 0.0);
    for (const Signal &ch : sound.channels) {
        const Signal w = kWeighted(ch, sound.loop);
        for (size_t i = 0; i < n; ++i)
            power[i] += static_cast<double>(w[i]) * w[i];
    }
    double meanSquare = 0;
    if (sound.loop) {
        for (double p : power)
            meanSquare += p;
        meanSquare /= static_cast<double>(n);
    } else {
        // The loudest 100 ms; a shorter sound counts as if padded with silence to 100 ms.
        const size_t win = frames(0.1);
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += power[i];
            if (i >= win)
                sum -= power[i - win];
            meanSquare = std::max(meanSquare, sum / static_cast<double>(win));
        }
    }
    return meanSquare <= 1e-20 ? -200.0 : 10.0 * std::log10(meanSquare);
}

MasterReport master(Sound &sound, double targetDb, double ceilingDb)
{
    MasterReport report{};
    const size_t n = sound.length();
    if (n == 0)
        return report;

    // No DC: a 20 Hz high-pass, then the exact mean taken out.
    for (Signal &ch : sound.channels) {
        Biquad hp = Biquad::highpass(20.0, 0.707);
        auto f = [&](float x) { return hp.run(x); };
        if (sound.loop)
            filterCircular(ch, f);
        else
            for (float &x : ch)
                x = static_cast<float>(f(x));
        double mean = 0;
        for (float x : ch)
            mean += x;
        mean /= static_cast<double>(n);
        for (float &x : ch)
            x = static_cast<float>(x - mean);
    }

    // A one-shot starts and ends at silence: no click when it starts or is cut at its end.
    if (!sound.loop) {
        const size_t fadeIn = std::min(n / 4, frames(0.002));
        const size_t fadeOut = std::min(n / 2, frames(0.02));
        for (Signal &ch : sound.channels) {
            for (size_t i = 0; i < fadeIn; ++i)
                ch[i] = static_cast<float>(ch[i] * smoothStep(static_cast<double>(i), 0, static_cast<double>(fadeIn)));
            for (size_t i = 0; i < fadeOut; ++i)
                ch[n - 1 - i] =
                    static_cast<float>(ch[n - 1 - i] * smoothStep(static_cast<double>(i), 0, static_cast<double>(fadeOut)));
        }
    }

    report.loudnessBefore = loudnessDb(sound);
    report.gainDb = targetDb - report.loudnessBefore;
    const double gain = dbToGain(report.gainDb);
    for (Signal &ch : sound.channels)
        scale(ch, gain);

    // Look-ahead limiter: the gain each sample needs, the minimum of that over ±3 ms, then averaged over the
    // same ±3 ms. Every averaged value is at most the need of the sample at its centre, so no peak passes the
    // ceiling, and the gain moves smoothly instead of clipping the wave.
    const double ceiling = dbToGain(ceilingDb);
    std::vector<double> need(n, 1.0);
    for (const Signal &ch : sound.channels)
        for (size_t i = 0; i < n; ++i) {
            const double a = std::fabs(ch[i]);
            if (a > ceiling)
                need[i] = std::min(need[i], ceiling / a);
        }
    const size_t h = frames(0.003);
    const std::vector<double> g = slidingMean(slidingMin(need, h, sound.loop, 1.0), h, sound.loop, 1.0);
    double minGain = 1.0;
    for (Signal &ch : sound.channels)
        for (size_t i = 0; i < n; ++i) {
            ch[i] = static_cast<float>(std::clamp(ch[i] * g[i], -ceiling, ceiling));
            minGain = std::min(minGain, g[i]);
        }
    report.limitedDb = gainToDb(minGain);
    report.peakDb = gainToDb(peakAll(sound));
    report.loudnessAfter = loudnessDb(sound);
    return report;
}

}  // namespace sg
