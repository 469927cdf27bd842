// tests/support/loopback_fixture.cpp — the engine on a loopback device (see loopback_fixture.h).
#include "support/loopback_fixture.h"

#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"

#include <cstdlib>

namespace {

// Without a sound card OpenAL finds no device; its null backend stands in. Set before the first AL call.
const int useNullBackend = setenv("ALSOFT_DRIVERS", "null", 0);

} // namespace

int64_t createSound(const std::vector<uint8_t> &image, int64_t handle)
{
    return snd_create_from_memory(handle, image.data(), int64_t(image.size()), 1);
}

void LoopbackEngine::SetUp()
{
    ASSERT_TRUE(startLoopbackSound(mixRate));
}

void LoopbackEngine::TearDown()
{
    snd_reset_for_tests();
}

double LoopbackEngine::centreLevel()
{
    const int64_t probe = createSound(steadyWav(2000));
    EXPECT_EQ(snd_play(probe, 0), 1);
    const double level = renderMix(1000).level(0, 100, 1000);
    snd_free(probe);
    return level;
}
