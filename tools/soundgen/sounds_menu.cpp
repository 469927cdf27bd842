// tools/soundgen/sounds_menu.cpp — the menu's own two sounds: a tick as the selection moves, a chime on Return.
// Both are short and soft: they are heard with every key press and under the screen reader's voice.
#include "kit.h"
#include "recipes.h"

namespace sg {

Sound makeMenuClick()
{
    // A small wooden tick.
    Signal s = silence(0.07);
    mix(s, ring(0.07, 1750, {{1.0, 1.0, 0.012}, {2.32, 0.4, 0.007}, {4.1, 0.15, 0.004}}, 0.0005), 0.0, 0.8);
    mix(s, noiseHit(0.02, 1101, 2000, 9000, 0.0002, 0.0015), 0.0, 0.3);
    return mono(std::move(s));
}

Sound makeMenuEnter()
{
    // A two-note chime going up a fourth: "chosen".
    Signal s = silence(0.6);
    mix(s, fmTone(0.5, noteHz(79), 2.0, 1.2, 0.05, 0.002, 0.14), 0.0, 0.5);
    mix(s, fmTone(0.5, noteHz(84), 2.0, 1.2, 0.05, 0.002, 0.18), 0.075, 0.55);
    return mono(std::move(s));
}

}  // namespace sg
