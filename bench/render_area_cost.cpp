// What the board picture costs the game's thread on a real desktop: the game's frame rhythm (the picture shown,
// the 5 ms sleep and the up to 1 ms for an event behind it, waited as one, then a fetch), in one-second stretches
// that take turns: the picture still, then a piece moving every 100 ms (as the copter and the enemy move; or as
// often as the second argument says). Taking turns puts the machine's ups and downs into both kinds alike. Prints
// the difference in the thread's processor time per picture shown, and how much of it is spent in the call that
// hands the picture over (the rest comes later, in the waits).
// Needs a display (run it under Xvfb); the drawing itself is timed by BM_DrawBoardPicture in bench_frame.
//   render_area_cost [SECONDS_OF_EACH_KIND [MS_BETWEEN_MOVES]]      defaults: 10, 100
#include "runtime/clock.h"
#include "runtime/window.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Stretches {
    double cpuMs = 0;      // the thread's processor time in them
    double inShowMs = 0;   // ... of it in showBoardPicture
    int64_t pictures = 0;  // pictures handed over
};

// A second of frames; the player steps one square every moveEveryMs (0: never).
void stretch(BoardPicture &picture, int64_t moveEveryMs, Stretches &into)
{
    const double start = threadCpuMs();
    const int64_t begun = clockMs(), until = begun + 1000;
    int64_t moves = 0;
    while (clockMs() < until) {
        if (moveEveryMs > 0 && (clockMs() - begun) / moveEveryMs > moves) {
            ++moves;
            picture.player = float((int64_t(picture.player) + 1) % picture.squares);
        }
        const double before = threadCpuMs();
        showBoardPicture(picture);
        into.inShowMs += threadCpuMs() - before;
        sleepThenWaitEvent(5, 1);
        pollEvent();
    }
    into.cpuMs += threadCpuMs() - start;
    into.pictures += moves;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int64_t moveEveryMs = argc > 2 && std::atoll(argv[2]) > 0 ? std::atoll(argv[2]) : 100;
    if (!window_init() || openMainWindow(0, 480, 640, 400, 400, "render area cost") == 0 ||
        !openRenderArea(0, 0, 0, 160, 160))
        return 1;
    BoardPicture picture;
    picture.squares = 41;
    picture.enemyShown = true;
    picture.enemy = 30;
    picture.copterShown = true;
    picture.copter = 20;
    Stretches warmUp, still, moving;
    stretch(picture, 0, warmUp);   // the window up and drawn once
    for (int i = 0; i < seconds; ++i) {
        stretch(picture, 0, still);
        stretch(picture, moveEveryMs, moving);
    }
    std::printf("still: %.1f ms of processor time in %d s; moving: %.1f ms with %lld pictures; %.3f ms a picture"
                " (%.3f ms of it in the call that hands the picture over)\n",
                still.cpuMs, seconds, moving.cpuMs, static_cast<long long>(moving.pictures),
                (moving.cpuMs - still.cpuMs) / double(moving.pictures),
                moving.inShowMs / double(moving.pictures));
    window_shutdown();
    return 0;
}
