// The floor under the game's processor share: a program that does nothing but the game frame's wait (its 5 ms
// sleep and the up to 1 ms for a window event behind it, waited as one when nothing comes) for the given seconds,
// and prints how many frames it made. What it costs is the price of waking up once a frame on this machine, which
// no work of the game can go below.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        poll(nullptr, 0, 6);
        ++frames;
    }
    std::printf("%ld frames\n", frames);
    return 0;
}
