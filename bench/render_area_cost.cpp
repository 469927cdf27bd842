// What the board picture costs the game's thread on a real desktop: the game's frame rhythm (up to 1 ms for an
// event, then the 5 ms sleep) for the given seconds, once with the picture still and once with a piece moving every
// 100 ms (as the copter and the enemy move), and the difference in the thread's processor time per picture shown.
// Needs a display (run it under Xvfb); the drawing itself is timed by BM_DrawBoardPicture in bench_frame.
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

// Frames for the given time; the player steps one square every moveEveryMs (0: never). The processor time used.
double frames(double seconds, int64_t moveEveryMs, int64_t &moves)
{
    BoardPicture picture;
    picture.squares = 41;
    picture.enemyShown = true;
    picture.enemy = 30;
    picture.copterShown = true;
    picture.copter = 20;
    moves = 0;
    const double start = threadCpuMs();
    const int64_t until = clockMs() + int64_t(seconds * 1000), begun = clockMs();
    while (clockMs() < until) {
        if (moveEveryMs > 0 && (clockMs() - begun) / moveEveryMs > moves) {
            ++moves;
            picture.player = float(moves % 41);
        }
        showBoardPicture(picture);
        waitEvent(1);
        pollEvent();
        sleepMs(5);
    }
    return threadCpuMs() - start;
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    if (!window_init() || openMainWindow(0, 480, 640, 400, 400, "render area cost") == 0 ||
        !openRenderArea(0, 0, 0, 160, 160))
        return 1;
    int64_t moves = 0;
    frames(1, 0, moves);   // the window up and drawn once
    const double still = frames(seconds, 0, moves);
    const double moving = frames(seconds, 100, moves);
    std::printf("still: %.1f ms of processor time in %.0f s; moving: %.1f ms with %lld pictures; %.3f ms a picture\n",
                still, seconds, moving, static_cast<long long>(moves), (moving - still) / double(moves));
    window_shutdown();
    return 0;
}
