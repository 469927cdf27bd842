// tests/support/game_fixture.h — a known world for tests of the game's rules: the headless desktop with the main
// window and its speech label, a fake clock, seeded draws, the sound engine on a loopback device that only moves
// when a test renders it (so "is it playing" never depends on timing), a pack of tones under every name the game
// loads, the keyboard, and a fresh configuration folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class GameWorld : public ::testing::Test {
protected:
    static constexpr int64_t soundRate = 22050;    // the loopback device's rate, and the tones'
    static constexpr int64_t toneFrames = 22050;   // every sound of the tone pack lasts a second

    void SetUp() override;
    void TearDown() override;

    void press(int64_t scanCode);     // the key goes down (seen at the next keyboard read)
    void release(int64_t scanCode);   // ... and up
    void tap(int64_t scanCode);       // down for one frame, then up for one frame
    void frames(int n);               // runs n game frames (each lets ~6 ms pass on the fake clock)
    void framesFor(int64_t ms);       // runs frames until at least ms have passed
    std::string lastSpoken() const;

    std::string configFolder;
};
