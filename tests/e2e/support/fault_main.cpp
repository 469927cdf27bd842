// The game with a processor fault made on purpose, for the tests of the runtime-error report. Only the tests build
// it. CRV_TEST_FAULT names the fault: a kind of the fault drill (null-write, divide, stack, library, thread), which
// faults at a known statement of a game module; "outside", a write through a null pointer here, in no game
// module at all; or "two-threads", such a write on two threads at once.
//
// By default the whole game starts and the fault comes once the main window has been up for a moment, as it would
// in play. With CRV_TEST_HEADLESS=1 only what the report needs is started, on the headless desktop: every message
// box is printed on standard output (between "box text begins" and "box text ends") and answered with
// CRV_TEST_ANSWER (6 Yes, 7 No; No when unset); with CRV_TEST_FAULT_IN_REPORT=1 the report itself faults while its
// box is up.
#include "brix/startup.h"
#include "progtools/fault_drill.h"
#include "progtools/runtime_error.h"
#include "runtime/clock.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

[[gnu::noinline, gnu::no_sanitize("undefined")]] void writeThroughNullOutsideTheGame()
{
    volatile int *volatile target = nullptr;
    *target = 3;
}

void fault()
{
    const char *kind = std::getenv("CRV_TEST_FAULT");
    std::string k = kind ? kind : "";
    if (k == "outside")
        writeThroughNullOutsideTheGame();
    else if (k == "two-threads") {
        std::thread other(writeThroughNullOutsideTheGame);
        writeThroughNullOutsideTheGame();
        other.join();
    }
    else if (!faultDrill(k))
        std::fprintf(stderr, "fault_main: no fault named \"%s\"\n", k.c_str());
}

void printBox()
{
    const ShownMessageBox &box = headless_message_boxes().back();
    std::printf("box title: %s\nbox flags: %lld\nbox text begins\n%s\nbox text ends\n", box.title.c_str(),
                static_cast<long long>(box.flags), box.text.c_str());
    std::fflush(stdout);
    if (std::getenv("CRV_TEST_FAULT_IN_REPORT"))
        writeThroughNullOutsideTheGame();
}

void faultAfterAMoment()
{
    // The window has just appeared: let the screen reader take it in first, as a player would have.
    int64_t until = clockMs() + 1500;
    while (clockMs() < until)
        waitEvent(5);
    fault();
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("CRV_TEST_HEADLESS"))
        return corvantaMain(argc, argv, faultAfterAMoment);
    window_use_headless();
    window_init();
    headless_set_message_box_hook(printBox);
    const char *answer = std::getenv("CRV_TEST_ANSWER");
    headless_answer_message_boxes({answer ? int64_t(std::atoll(answer)) : int64_t(MB_ANSWER_NO)});
    installRuntimeErrorHandler();
    fault();
    return 2;   // no fault came
}
