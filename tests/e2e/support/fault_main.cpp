// The game with a processor fault made on purpose, for the tests of the runtime-error report. Only the tests build
// it. CRV_TEST_FAULT names the fault: a kind of the fault drill (null-write, divide, stack, library, thread), which
// faults at a known statement of a game module; "outside", a write through a null pointer here, in no game
// module at all; "two-threads", such a write on two threads at once; "unwaited-thread-end" and
// "unwaited-thread-return", such a write on a thread that nobody waits for, while the main thread goes on and,
// as soon as the report copy has started, ends the program as if all were well (by endProgram, as a close request
// would, or by returning 0 from main).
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

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

[[gnu::noinline, gnu::no_sanitize("undefined")]] void writeThroughNullOutsideTheGame()
{
    volatile int *volatile target = nullptr;
    *target = 3;
}

// Whether a process started by this one runs: the report copy, started by the thread that faulted.
bool aChildRuns()
{
    std::string self = std::to_string(getpid());
    bool found = false;
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    while (dirent *e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string text;
        std::getline(stat, text);
        size_t nameEnd = text.rfind(')');   // the name in parentheses may hold anything
        if (nameEnd == std::string::npos)
            continue;
        char state = 0;
        char parent[32] = {};
        if (std::sscanf(text.c_str() + nameEnd + 1, " %c %31s", &state, parent) == 2 && self == parent)
            found = true;
    }
    closedir(proc);
    return found;
}

// A thread faults and nobody waits for it; the main thread goes on until the report copy has started (a hang
// guard of 20 s) and leaves the rest to its caller.
void faultOnAThreadNobodyWaitsFor()
{
    std::thread(writeThroughNullOutsideTheGame).detach();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!aChildRuns() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Returns true when the program is to end now as if all were well: the main thread returns 0 from main.
bool fault()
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
    else if (k == "unwaited-thread-end") {
        faultOnAThreadNobodyWaitsFor();
        endProgram();
    }
    else if (k == "unwaited-thread-return") {
        faultOnAThreadNobodyWaitsFor();
        return true;
    }
    else if (!faultDrill(k))
        std::fprintf(stderr, "fault_main: no fault named \"%s\"\n", k.c_str());
    return false;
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
    if (fault())
        endProgram();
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
    if (fault())
        return 0;
    return 2;   // no fault came
}
