// tests/support/headless.cpp — the main window and the loopback sound device as tests and benchmarks set them up.
#include "support/headless.h"

#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"

#include <cmath>

namespace {

// Samples whose absolute value is at or below this threshold count as silence in lastSounding.
constexpr float silence = 1e-6f;

} // namespace

bool openMainWindowWithSpeechLabel(const std::string &title)
{
    if (openMainWindow(0, 480, 640, 400, 400, title) == 0)
        return false;
    addSpeechLabel(0, 0, 30, 200, 20);
    focusGadget(0);
    return true;
}

bool openHeadlessMainWindow(const std::string &title)
{
    // The headless desktop is chosen before window_init, so the window opens on it.
    window_use_headless();
    return window_init() && openMainWindowWithSpeechLabel(title);
}

bool startLoopbackSound(int64_t rate)
{
    // The engine is reset first, so each call starts a fresh engine. The loopback start reports
    // success as 1.
    snd_reset_for_tests();
    snd_register_ogg_decoder();
    return snd_init_loopback(rate) == 1;
}

double Mix::level(int channel, int64_t from, int64_t to) const
{
    double sum = 0;
    // Frame f of channel c sits at f*2+c in the interleaved samples. An empty or reversed range
    // gives 0 instead of dividing by zero.
    for (int64_t f = from; f < to; ++f)
        sum += std::fabs(samples[size_t(f * 2 + channel)]);
    return to > from ? sum / double(to - from) : 0;
}

int64_t Mix::lastSounding() const
{
    // The scan goes backwards from the last frame, so the first frame found above the threshold on
    // either channel is the latest one.
    for (int64_t f = frames() - 1; f >= 0; --f)
        if (std::fabs(left(f)) > silence || std::fabs(right(f)) > silence)
            return f;
    return -1;
}

Mix renderMix(int64_t frames)
{
    Mix mix;
    mix.samples.assign(size_t(frames * 2), 123.0f);   // anything not written shows up
    snd_render(mix.samples.data(), frames);
    return mix;
}
