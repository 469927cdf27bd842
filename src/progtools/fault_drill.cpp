// Processor faults made on purpose, for the tests of the runtime-error report (never part of the game). The
// sanitizers' own checks are kept out of these procedures, so that the processor itself faults under them too.
#include "progtools/fault_drill.h"

#include "runtime/error_hook.h"

#include <cstdint>
#include <cstring>
#include <numeric>
#include <sys/mman.h>
#include <thread>

namespace {

volatile int64_t drillSink;   // results are kept here, so that no statement of the drill is left out

[[gnu::noinline, gnu::no_sanitize("undefined")]] void writeThroughNull()
{
    volatile int64_t *volatile target = nullptr;
    *target = 1;   // drill: null-write
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] void divideByZero()
{
    volatile int64_t zero = 0;
    drillSink = 100 / zero;   // drill: divide
}

constexpr int64_t DEEPEST = int64_t(1) << 40;   // never reached: it only tells the compiler that the calls end

// On one line: the stack runs out at the call or on entry, and both are this line.
[[gnu::noinline]] int64_t descend(int64_t d) { volatile char f[512]; f[d % 512] = 1; return d > DEEPEST ? 0 : descend(d + 1) + f[0]; }   // drill: stack

// A page that exists but cannot be read.
const void *unreadablePage()
{
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : page;
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] void measureUnreadableText()
{
    const char *text = static_cast<const char *>(unreadablePage());
    drillSink = int64_t(std::strlen(text));   // drill: library
}

// The library's code that reads the numbers is compiled into this procedure (inlined), where the fault happens.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void addUnreadableNumbers()
{
    const int64_t *numbers = static_cast<const int64_t *>(unreadablePage());
    drillSink = std::accumulate(numbers, numbers + 4, int64_t(0));   // drill: inlined
}

// The same on a thread of the game's own, which gives its fault handler a stack as every such thread does (not the
// same code as descend, which the compiler would then fold into one).
[[gnu::noinline]] int64_t descendOnThread(int64_t d) { volatile char f[640]; f[d % 640] = 2; return d > DEEPEST ? 0 : descendOnThread(d + 1) + f[0]; }   // drill: thread-stack

void overflowTheStackOfAThread()
{
    ErrorHookThreadStack faultStack;
    drillSink = descendOnThread(0);
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] void writeThroughNullOnThread()
{
    volatile int64_t *volatile target = nullptr;
    *target = 2;   // drill: thread
}

} // namespace

bool faultDrill(const std::string &kind)
{
    if (kind == "null-write")
        writeThroughNull();
    else if (kind == "divide")
        divideByZero();
    else if (kind == "stack")
        drillSink = descend(0);
    else if (kind == "library")
        measureUnreadableText();
    else if (kind == "inlined")
        addUnreadableNumbers();
    else if (kind == "thread")
        std::thread(writeThroughNullOnThread).join();
    else if (kind == "thread-stack")
        std::thread(overflowTheStackOfAThread).join();
    else
        return false;
    return true;
}
