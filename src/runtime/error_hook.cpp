// The runtime-error hook: signal handlers for the processor's faults, which record the fault with
// async-signal-safe calls only and have a fresh copy of the program report it; the report mode of that copy; the
// exception codes and their texts.
#include "runtime/error_hook.h"

#include "runtime/error_hook_testing.h"
#include "runtime/internal/error_hook_snapshot.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr int FAULT_SIGNAL_COUNT = int(sizeof FAULT_SIGNALS / sizeof FAULT_SIGNALS[0]);
constexpr size_t ALTERNATE_STACK_BYTES = 256 * 1024;
constexpr uint64_t STACK_COPY_LIMIT = 8 << 20;     // bytes of the faulting thread's stack handed to the report
constexpr uint64_t COPY_CHUNK = 4096;              // bytes; never crosses a page, so an unmapped page ends the copy
constexpr uint64_t STACK_REACH = 64 * 1024;        // bytes; a memory fault this close to the stack pointer is the
                                                   // stack running out
constexpr size_t PASSED_VARIABLES = 4096;          // environment variables handed on to the report copy
constexpr const char *REPORT_VARIABLE = "CRV_FAULT_REPORT";   // "code:descriptor", set for the report copy only
constexpr const char *NO_POSITION_FILE = "OnError line support disabled";
constexpr int HIGHEST_DESCRIPTOR = 4096;           // descriptors looked at for the accessibility bus
constexpr const char *ACCESSIBILITY_BUS_MARK = "at-spi";   // in the name of the accessibility bus's socket

struct FaultText {
    uint32_t code;
    const char *text;
};

// Looked up in this order.
constexpr FaultText FAULT_TEXTS[] = {
    {FAULT_ACCESS_VIOLATION, "Invalid memory access"},
    {FAULT_ARRAY_BOUNDS, "Array bounds exceeded"},
    {FAULT_BREAKPOINT, "Debugger breakpoint reached"},
    {FAULT_MISALIGNED, "Misaligned data access"},
    {FAULT_FLOAT_DENORMAL, "Denormal floating-point operand"},
    {FAULT_FLOAT_DIVIDE_BY_ZERO, "Division by zero (floating-point)"},
    {FAULT_FLOAT_INEXACT, "Inexact floating-point result"},
    {FAULT_FLOAT_INVALID, "Invalid floating-point operation"},
    {FAULT_FLOAT_OVERFLOW, "Floating-point overflow (exponent to great)"},
    {FAULT_FLOAT_STACK, "Floating-point stack overflow or underflow"},
    {FAULT_FLOAT_UNDERFLOW, "Floating-point underflow (exponent too small)"},
    {FAULT_ILLEGAL_INSTRUCTION, "Illegal instruction"},
    {FAULT_PAGE_ERROR, "Memory page error"},
    {FAULT_DIVIDE_BY_ZERO, "Division by zero "},
    {FAULT_INTEGER_OVERFLOW, "Integer overflow"},
    {FAULT_BAD_HANDLER_ANSWER, "Exception handler returned unknown value"},
    {FAULT_NOT_CONTINUABLE, "Exception handler tried to continue after non-continuable exception"},
    {FAULT_PRIVILEGED_INSTRUCTION, "Privileged instruction"},
    {FAULT_SINGLE_STEP, "Single step trap"},
    {FAULT_STACK_OVERFLOW, "Stack overflow"},
};

struct HookState {
    std::atomic<ErrorProcedure> procedure{nullptr};
    bool installed = false;
    struct sigaction previous[FAULT_SIGNAL_COUNT] = {};
    void *alternateStack = nullptr;
    stack_t previousStack = {};
    std::atomic<int> reportingThread{0};    // the thread that took the first fault; 0 until one does
    bool exitWaits = false;                 // exit() waits for a report (registered once, never taken back)
    // The report copy's command line: the program's own, read when the hook is installed.
    std::vector<char> argumentText;
    std::vector<char *> arguments;
    // The accessibility bus's socket as named in its address (the first byte 0 for an abstract name), read when
    // the hook is installed; empty when unknown.
    char accessibilityBus[sizeof(sockaddr_un::sun_path)] = {};
    size_t accessibilityBusLength = 0;
    // The fault being reported.
    uint32_t code = 0;
    std::string module;
    int64_t line = -1;
};
HookState hook;

// Filled in the signal handler: no allocation there.
char *passedEnvironment[PASSED_VARIABLES + 2];
char reportVariable[64];
char copyBuffer[COPY_CHUNK];

// ---- async-signal-safe helpers ----

size_t textLength(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

bool startsWith(const char *s, const char *prefix)
{
    for (; *prefix; ++s, ++prefix)
        if (*s != *prefix)
            return false;
    return true;
}

// Appends the number in the base (10 or 16) at out; returns the end.
char *appendNumber(char *out, uint64_t value, unsigned base)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value);
    while (n)
        *out++ = digits[--n];
    return out;
}

char *appendText(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

void writeAll(int fd, const void *data, size_t length)
{
    const char *p = static_cast<const char *>(data);
    while (length) {
        ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        length -= size_t(n);
    }
}

// Copies memory of this process into the file from the address up, until an unreadable page or the limit; returns
// the length copied. Unreadable pages at the start are skipped (up to the reach), and `from` moves past them: a
// stack that has run out leaves its stack pointer beneath the last page it could use. The kernel reads the memory:
// an unmapped page makes the write fail instead of faulting (and a sanitizer's check of the buffer, which would
// object to the stack's red zones, is not asked).
uint64_t copyMemory(int fd, uint64_t &from, uint64_t limit, uint64_t reach)
{
    uint64_t first = from, at = from;
    while (at - from < limit) {
        uint64_t chunkEnd = (at / COPY_CHUNK + 1) * COPY_CHUNK;
        uint64_t length = std::min(chunkEnd, from + limit) - at;
        long n = syscall(SYS_write, fd, reinterpret_cast<const void *>(at), length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 && at == from && chunkEnd - first <= reach) {
            from = at = chunkEnd;   // nothing copied yet: try the next page
            continue;
        }
        if (n <= 0)
            break;
        at += uint64_t(n);
    }
    return at - from;
}

uint64_t copyFile(int to, const char *path)
{
    int from = open(path, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return 0;
    uint64_t total = 0;
    for (;;) {
        ssize_t n = read(from, copyBuffer, sizeof copyBuffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(to, copyBuffer, size_t(n));
        total += uint64_t(n);
    }
    close(from);
    return total;
}

// The faulting thread's registers in the unwinder's (DWARF) numbering, its instruction and its stack pointer.
uint32_t takeRegisters(const ucontext_t *uc, uint64_t *registers, uint64_t &pc, uint64_t &sp)
{
#if defined(__x86_64__)
    const greg_t *g = uc->uc_mcontext.gregs;
    const int order[] = {REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI, REG_RBP, REG_RSP,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
    for (int i = 0; i < 17; ++i)
        registers[i] = uint64_t(g[order[i]]);
    pc = uint64_t(g[REG_RIP]);
    sp = uint64_t(g[REG_RSP]);
    return 17;
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i)
        registers[i] = uc->uc_mcontext.regs[i];
    registers[31] = uc->uc_mcontext.sp;
    pc = uc->uc_mcontext.pc;
    sp = uc->uc_mcontext.sp;
    return 32;
#else
    (void)uc;
    (void)registers;
    pc = sp = 0;
    return 0;   // no position on this machine: the report names the fault only
#endif
}

// The fault, the registers, the memory map and the stack, in a memory file; -1 when none can be made.
int writeSnapshot(int signal, const siginfo_t *info, const ucontext_t *uc, uint32_t code)
{
    int fd = int(syscall(SYS_memfd_create, "corvanta-fault", 0u));
    if (fd < 0)
        return -1;
    FaultSnapshotHeader h{};
    for (int i = 0; i < 8; ++i)
        h.magic[i] = FAULT_SNAPSHOT_MAGIC[i];
    h.code = code;
    h.signal = signal;
    h.siCode = info->si_code;
    h.pid = int32_t(getpid());
    h.tid = int32_t(syscall(SYS_gettid));
    uint64_t sp = 0;
    h.registerCount = takeRegisters(uc, h.registers, h.pc, sp);
    h.mapsOffset = sizeof h;
    lseek(fd, off_t(h.mapsOffset), SEEK_SET);
    h.mapsLength = copyFile(fd, "/proc/self/maps");
    h.stackOffset = h.mapsOffset + h.mapsLength;
    h.stackStart = sp & ~uint64_t(7);
    h.stackLength = h.registerCount ? copyMemory(fd, h.stackStart, STACK_COPY_LIMIT, STACK_REACH) : 0;
    if (pwrite(fd, &h, sizeof h, 0) != ssize_t(sizeof h)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The program's environment without an earlier report's variable, with the variable for this report.
void prepareEnvironment(uint32_t code, int snapshot)
{
    char *out = appendText(reportVariable, REPORT_VARIABLE);
    *out++ = '=';
    out = appendNumber(out, code, 16);
    *out++ = ':';
    if (snapshot < 0)
        out = appendText(out, "-1");
    else
        out = appendNumber(out, uint64_t(snapshot), 10);
    *out = 0;
    size_t n = 0;
    for (char **e = environ; e && *e && n < PASSED_VARIABLES; ++e)
        if (!startsWith(*e, REPORT_VARIABLE) || (*e)[textLength(REPORT_VARIABLE)] != '=')
            passedEnvironment[n++] = *e;
    passedEnvironment[n++] = reportVariable;
    passedEnvironment[n] = nullptr;
}

void say(const char *text)
{
    writeAll(STDERR_FILENO, text, textLength(text));
}

bool containsText(const char *s, size_t length, const char *part)
{
    size_t n = textLength(part);
    for (size_t at = 0; at + n <= length; ++at) {
        size_t i = 0;
        while (i < n && s[at + i] == part[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

bool isAccessibilityBus(const sockaddr_un &peer, socklen_t length)
{
    if (length <= offsetof(sockaddr_un, sun_path))
        return false;
    size_t nameLength = length - offsetof(sockaddr_un, sun_path);
    if (peer.sun_path[0] != 0)
        nameLength = textLength(peer.sun_path);   // a path: up to its terminating 0
    else if (nameLength > 0 && peer.sun_path[nameLength - 1] == 0)
        --nameLength;
    if (hook.accessibilityBusLength && nameLength == hook.accessibilityBusLength) {
        bool same = true;
        for (size_t i = 0; i < nameLength && same; ++i)
            same = peer.sun_path[i] == hook.accessibilityBus[i];
        if (same)
            return true;
    }
    return containsText(peer.sun_path, nameLength, ACCESSIBILITY_BUS_MARK);
}

// The program leaves the accessibility bus. A thread that faulted does not come back to answer the screen reader,
// and a fault on the main thread leaves nobody to answer it at all: the screen reader would wait for each of its
// questions to time out before it reads the report's box. Once the program has left, its questions fail at once.
// (Only that connection ends: the program's other connections stay, and other threads go on as before.)
void leaveAccessibilityBus()
{
    for (int fd = STDERR_FILENO + 1; fd < HIGHEST_DESCRIPTOR; ++fd) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0 && peer.sun_family == AF_UNIX &&
            isAccessibilityBus(peer, length))
            shutdown(fd, SHUT_RDWR);
    }
}

// Starts the report copy and waits for it to end.
void reportInFreshCopy(int signal, const siginfo_t *info, const ucontext_t *uc, uint32_t code)
{
    int snapshot = writeSnapshot(signal, info, uc, code);
    prepareEnvironment(code, snapshot);
    pid_t child = _Fork();
    if (child == 0) {
        // The copy starts with no signal blocked (the handler blocks the faults, and a blocked mask survives exec)
        // and with the faults' default handling, so a fault in the report itself ends the copy.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve("/proc/self/exe", hook.arguments.data(), passedEnvironment);
        _exit(127);
    }
    if (child < 0) {
        say("corvanta: the runtime error could not be reported\n");
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (snapshot >= 0)
        close(snapshot);
}

void onFault(int signal, siginfo_t *info, void *context)
{
    int self = int(syscall(SYS_gettid));
    int first = 0;
    if (!hook.reportingThread.compare_exchange_strong(first, self)) {
        // Another thread is reporting its fault and ends the process when it is done (a fault of the reporting
        // thread itself cannot come here: its handler blocks the faults, so such a fault ends the process).
        for (;;)
            pause();
    }
    const ucontext_t *uc = static_cast<const ucontext_t *>(context);
    uint64_t registers[FAULT_SNAPSHOT_REGISTERS], pc = 0, sp = 0;
    takeRegisters(uc, registers, pc, sp);
    uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(info->si_addr));
    bool nearStack = sp && address + STACK_REACH >= sp && address <= sp + STACK_REACH;
    uint32_t code = error_hook_code_of(signal, info->si_code, nearStack);

    char line[96];
    char *out = appendText(line, "corvanta: runtime error, signal ");
    out = appendNumber(out, uint64_t(signal), 10);
    out = appendText(out, " at 0x");
    out = appendNumber(out, pc, 16);
    *out++ = '\n';
    *out = 0;
    say(line);
    if (hook.procedure.load()) {
        leaveAccessibilityBus();
        reportInFreshCopy(signal, info, uc, code);
    }
    // Nothing of the normal end runs (the settings are not saved), and whatever started the game learns that it
    // did not end well.
    _exit(128 + signal);
}

void readCommandLine()
{
    hook.argumentText.clear();
    if (FILE *f = std::fopen("/proc/self/cmdline", "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            hook.argumentText.insert(hook.argumentText.end(), buf, buf + n);
        std::fclose(f);
    }
    if (hook.argumentText.empty()) {
        const char name[] = "corvanta";
        hook.argumentText.assign(name, name + sizeof name);
    }
    if (hook.argumentText.back() != 0)
        hook.argumentText.push_back(0);
    hook.arguments.clear();
    for (size_t at = 0; at < hook.argumentText.size(); at += std::strlen(&hook.argumentText[at]) + 1)
        hook.arguments.push_back(&hook.argumentText[at]);
    hook.arguments.push_back(nullptr);
}

// Keeps the socket name of a D-Bus address ("unix:path=P,guid=..." or "unix:abstract=A,...").
void keepBusSocket(const std::string &address)
{
    for (const char *key : {"unix:path=", "unix:abstract="}) {
        size_t at = address.find(key);
        if (at == std::string::npos)
            continue;
        at += std::strlen(key);
        std::string name = address.substr(at, address.find_first_of(",;", at) - at);
        bool abstract = key[5] == 'a';
        if (name.empty() || name.size() + abstract > sizeof hook.accessibilityBus)
            return;
        std::memcpy(hook.accessibilityBus + abstract, name.data(), name.size());
        hook.accessibilityBus[0] = abstract ? 0 : hook.accessibilityBus[0];
        hook.accessibilityBusLength = name.size() + abstract;
        return;
    }
}

// Where the accessibility bus is, found as the accessibility library finds it: the environment, or the property
// that the bus's launcher puts on the X display's root window.
void findAccessibilityBus()
{
    hook.accessibilityBusLength = 0;
    if (const char *address = std::getenv("AT_SPI_BUS_ADDRESS")) {
        keepBusSocket(address);
        return;
    }
    if (!std::getenv("DISPLAY"))
        return;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return;
    Atom property = XInternAtom(d, "AT_SPI_BUS", True);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (property != 0 && XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 1024, False, XA_STRING, &type,
                                            &format, &count, &after, &data) == Success && data && format == 8)
        keepBusSocket(std::string(reinterpret_cast<char *>(data), count));
    if (data)
        XFree(data);
    XCloseDisplay(d);
}

// A stack for a thread's fault handler: the mapping, or nullptr.
void *mapFaultStack()
{
    void *mem = mmap(nullptr, ALTERNATE_STACK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mem == MAP_FAILED ? nullptr : mem;
}

// The calling thread's fault handler runs on the stack at mem from now on; the one it had goes into previous.
bool useFaultStack(void *mem, stack_t *previous)
{
    stack_t ss{};
    ss.ss_sp = mem;
    ss.ss_size = ALTERNATE_STACK_BYTES;
    return sigaltstack(&ss, previous) == 0;
}

void install()
{
    readCommandLine();
    findAccessibilityBus();
    // The main thread's handler runs on a stack of its own: with the thread's stack used up, it has none left.
    if (!hook.alternateStack)
        hook.alternateStack = mapFaultStack();
    if (hook.alternateStack)
        useFaultStack(hook.alternateStack, &hook.previousStack);
    struct sigaction action{};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : FAULT_SIGNALS)
        sigaddset(&action.sa_mask, s);
    for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
        sigaction(FAULT_SIGNALS[i], &action, &hook.previous[i]);
    // Whichever thread ends the program by exit() or by returning from main, a report under way ends it instead.
    if (!hook.exitWaits)
        hook.exitWaits = std::atexit(waitForFaultReport) == 0;
    hook.installed = true;
}

// Parses "code:descriptor" (hexadecimal code, decimal descriptor, -1 for none).
bool parseReport(const char *text, uint32_t &code, int &fd)
{
    char *end = nullptr;
    unsigned long c = std::strtoul(text, &end, 16);
    if (!end || *end != ':')
        return false;
    long d = std::strtol(end + 1, &end, 10);
    if (!end || *end)
        return false;
    code = uint32_t(c);
    fd = int(d);
    return true;
}

// The report copy: finds the game statement, lets the procedure tell the player, and ends.
[[noreturn]] void reportFault(const std::string &report, ErrorProcedure procedure)
{
    uint32_t code = 0;
    int fd = -1;
    GamePosition where;
    if (parseReport(report.c_str(), code, fd) && fd >= 0) {
        FaultSnapshot snapshot;
        if (error_hook_read_snapshot(fd, snapshot))
            where = error_hook_locate(snapshot, error_hook_source_root());
        close(fd);
    }
    error_hook_set_record(code, where.module, where.line);
    std::fprintf(stderr, "corvanta: runtime error: %s%s%s%s\n", errorMessage().c_str(),
                 where.module.empty() ? "" : " in ", where.module.c_str(),
                 where.line < 0 ? "" : (" line " + std::to_string(where.line)).c_str());
    if (procedure)
        procedure();
    std::fflush(nullptr);
    _exit(0);
}

} // namespace

void setErrorProcedure(ErrorProcedure procedure)
{
    if (const char *report = std::getenv(REPORT_VARIABLE)) {
        std::string text = report;
        unsetenv(REPORT_VARIABLE);   // what the report starts is no report
        reportFault(text, procedure);
    }
    hook.procedure = procedure;
    if (!hook.installed)
        install();
}

void removeErrorHook()
{
    if (!hook.installed)
        return;
    for (int i = 0; i < FAULT_SIGNAL_COUNT; ++i)
        sigaction(FAULT_SIGNALS[i], &hook.previous[i], nullptr);
    if (hook.alternateStack)
        sigaltstack(&hook.previousStack, nullptr);
    hook.procedure = nullptr;
    hook.installed = false;
}

ErrorHookThreadStack::ErrorHookThreadStack()
{
    void *mem = mapFaultStack();
    if (mem && !useFaultStack(mem, &previous_))
        munmap(mem, ALTERNATE_STACK_BYTES);
    else
        stack_ = mem;
}

ErrorHookThreadStack::~ErrorHookThreadStack()
{
    if (!stack_)
        return;
    sigaltstack(&previous_, nullptr);
    munmap(stack_, ALTERNATE_STACK_BYTES);
}

void waitForFaultReport()
{
    int reporting = hook.reportingThread.load();
    if (reporting == 0)
        return;
    // The reporting thread never comes here: its handler ends the process. A process forked from this one after
    // the fault has no such thread (it is not one of its threads), and nothing ends that process for it.
    int saved = errno;
    bool ours = reporting != int(syscall(SYS_gettid)) && syscall(SYS_tgkill, getpid(), reporting, 0) == 0;
    errno = saved;
    if (!ours)
        return;
    for (;;)
        pause();
}

std::string errorFile()
{
    return hook.module.empty() ? NO_POSITION_FILE : hook.module;
}

int64_t errorLine()
{
    return hook.module.empty() ? -1 : hook.line;
}

std::string errorMessage()
{
    return error_hook_message_of(hook.code);
}

void error_hook_set_record(uint32_t code, const std::string &module, int64_t line)
{
    hook.code = code;
    hook.module = line < 0 ? "" : module;
    hook.line = module.empty() ? -1 : line;
}

std::string error_hook_message_of(uint32_t code)
{
    for (const FaultText &t : FAULT_TEXTS)
        if (t.code == code)
            return t.text;
    return "Unknown error code";
}

uint32_t error_hook_code_of(int signal, int siCode, bool nearStackPointer)
{
    // A signal sent by a program (kill, raise) carries a code of 0 or below: no fault of the processor's.
    if (siCode <= 0)
        return 0;
    switch (signal) {
    case SIGSEGV:
        return nearStackPointer ? FAULT_STACK_OVERFLOW : FAULT_ACCESS_VIOLATION;
    case SIGBUS:
        switch (siCode) {
        case BUS_ADRALN: return FAULT_MISALIGNED;
        case BUS_ADRERR: case BUS_OBJERR: case BUS_MCEERR_AR: case BUS_MCEERR_AO: return FAULT_PAGE_ERROR;
        }
        return 0;
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV: return FAULT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return FAULT_INTEGER_OVERFLOW;
        case FPE_FLTDIV: return FAULT_FLOAT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return FAULT_FLOAT_OVERFLOW;
        case FPE_FLTUND: return FAULT_FLOAT_UNDERFLOW;
        case FPE_FLTRES: return FAULT_FLOAT_INEXACT;
        case FPE_FLTINV: return FAULT_FLOAT_INVALID;
        case FPE_FLTSUB: return FAULT_ARRAY_BOUNDS;
        }
        return 0;
    case SIGILL:
        switch (siCode) {
        case ILL_PRVOPC: case ILL_PRVREG: return FAULT_PRIVILEGED_INSTRUCTION;
        case ILL_ILLOPC: case ILL_ILLOPN: case ILL_ILLADR: case ILL_ILLTRP: case ILL_COPROC: case ILL_BADSTK:
            return FAULT_ILLEGAL_INSTRUCTION;
        }
        return 0;
    case SIGTRAP:
        switch (siCode) {
        case TRAP_BRKPT: case SI_KERNEL: return FAULT_BREAKPOINT;   // the x86 breakpoint instruction: SI_KERNEL
        case TRAP_TRACE: case TRAP_HWBKPT: return FAULT_SINGLE_STEP;
        }
        return 0;
    }
    return 0;
}
