// tests/support/loopback_fixture.h — the sound engine alone on a loopback device at 44100 Hz, mixed only when a test
// renders it, for the tests of the engine and of its WAV and Ogg Vorbis readers.
#pragma once

#include "support/headless.h"
#include "support/sound_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

constexpr int mixRate = 44100;

// A sound made from the image under the given handle (-1: the engine issues one); 0 when the engine refuses it.
int64_t createSound(const std::vector<uint8_t> &image, int64_t handle = -1);

class LoopbackEngine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // the level per channel of a steady half-scale mono sound straight ahead, at full volume
    double centreLevel();
};
