// tests/support/game_fixture.h — a known world for tests of the game's rules: the headless desktop with the main
// window and its speech label, a fake clock, seeded draws, the sound engine on a loopback device that only moves
// when a test renders it (so "is it playing" never depends on timing), a pack of tones under every name the game
// loads, the keyboard, and a fresh configuration folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct GameSound;

class GameWorld : public ::testing::Test {
public:
    // The loopback device plays on by ms (it moves only when a test renders it): a test's fake-clock sleep
    // observer lets a sound the game waits for end.
    static void soundPlaysFor(int64_t ms);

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
    void escape();                    // Escape until the game ends by it (within a few frames), then released
    std::string lastSpoken() const;
    // The enemy's first death, just seen: level 2, one more kill, 5 to 10 dollars, its growl over, its fall heard.
    void expectTheFirstKill(int64_t killsBefore);

    std::string configFolder;
};

// A game started and running: the first enemy and the first item are held back until a test wants them.
class GameInPlay : public GameWorld {
protected:
    void SetUp() override;

    // The enemy on the board at square x with the given health, standing still and holding its blows.
    void enemyStandsAt(int64_t x, int64_t health = 1000);
    void letEnemyWalk();               // ... and from now on it walks towards the player again
    void itemLiesAt(int64_t x);        // an item on the board at square x, its loop playing
    // The placement a sound was last given: its pan and volume.
    struct Placement {
        int64_t pan;
        double volume;
    };
    static Placement placementOf(const GameSound &s);
    static int64_t frequencyOf(const GameSound &s);   // the rate it plays at, Hz
};
