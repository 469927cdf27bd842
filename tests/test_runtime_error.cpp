// The runtime-error report: which fault gets which text, which source files are the game's, the box the player
// reads and what reaches the clipboard, and real faults of a real program (made by the fault drill at known
// statements of a game module): each is reported once, at the right module and line, and ends the program with a
// failure status, without hanging.
#include "progtools/runtime_error.h"
#include "runtime/error_hook.h"
#include "runtime/error_hook_testing.h"
#include "runtime/window.h"
#include "runtime/window_testing.h"

#include <gtest/gtest.h>
// After GoogleTest: X11 defines macros (None, Bool) that GoogleTest uses as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The fault program is started with this process's whole environment plus a few added variables.
extern char **environ;

namespace {

// The pieces a report box is built from: the opening, then File and Line lines when a game
// statement is known, a blank line, the message, and the question.
const std::string TITLE = "Vexo Runtime Error";
const std::string OPENING = "A runtime error occured.\n";
const std::string QUESTION = "\nWould you like To copy this To the clipboard?";
// The flags each report box carries: a yes/no question with the error icon.
constexpr int64_t YES_NO_ERROR = MB_YES_NO | MB_ERROR_ICON;

// ---- the rules ----

struct TextCase {
    uint32_t code;
    const char *text;
};

// Each fault code has a fixed message, matched exactly, the trailing space of "Division by zero "
// included. A code that is not listed, 0 included, gives "Unknown error code".
const TextCase textCases[] = {
    {0xC0000005, "Invalid memory access"},
    {0xC000008C, "Array bounds exceeded"},
    {0x80000003, "Debugger breakpoint reached"},
    {0x80000002, "Misaligned data access"},
    {0xC000008D, "Denormal floating-point operand"},
    {0xC000008E, "Division by zero (floating-point)"},
    {0xC000008F, "Inexact floating-point result"},
    {0xC0000090, "Invalid floating-point operation"},
    {0xC0000091, "Floating-point overflow (exponent to great)"},
    {0xC0000092, "Floating-point stack overflow or underflow"},
    {0xC0000093, "Floating-point underflow (exponent too small)"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000006, "Memory page error"},
    {0xC0000094, "Division by zero "},
    {0xC0000095, "Integer overflow"},
    {0xC0000026, "Exception handler returned unknown value"},
    {0xC0000025, "Exception handler tried to continue after non-continuable exception"},
    {0xC0000096, "Privileged instruction"},
    {0x80000004, "Single step trap"},
    {0xC00000FD, "Stack overflow"},
    {0, "Unknown error code"},
    {0xC0000001, "Unknown error code"},
    {0xFFFFFFFF, "Unknown error code"},
};

// errorMessage takes its text from the code that error_hook_set_record last stored.
TEST(RuntimeErrorRules, EachCodeHasItsText)
{
    for (const TextCase &c : textCases) {
        error_hook_set_record(c.code, "", -1);
        EXPECT_EQ(errorMessage(), c.text) << std::hex << c.code;
    }
}

// A signal as a handler sees it: the signal number, its si_code, and whether the faulting address
// lay near the stack.
struct SignalCase {
    const char *name;
    int signal, siCode;
    bool nearStack;
    uint32_t code;
};

// The code depends on both the signal and the si_code: SI_KERNEL is an access violation under
// SIGSEGV but a breakpoint under SIGTRAP. A SIGSEGV becomes a stack overflow only when nearStack
// is set. Codes a program sends (SI_USER, SI_QUEUE, SI_TKILL) and unknown si_codes give 0, meaning
// no fault.
const SignalCase signalCases[] = {
    {"an address with nothing there", SIGSEGV, SEGV_MAPERR, false, FAULT_ACCESS_VIOLATION},
    {"a page that may not be touched", SIGSEGV, SEGV_ACCERR, false, FAULT_ACCESS_VIOLATION},
    {"an address the processor refuses", SIGSEGV, SI_KERNEL, false, FAULT_ACCESS_VIOLATION},
    {"beneath the stack pointer", SIGSEGV, SEGV_MAPERR, true, FAULT_STACK_OVERFLOW},
    {"a stack page that may not be touched", SIGSEGV, SEGV_ACCERR, true, FAULT_STACK_OVERFLOW},
    {"misaligned", SIGBUS, BUS_ADRALN, false, FAULT_MISALIGNED},
    {"a file mapping past its end", SIGBUS, BUS_ADRERR, false, FAULT_PAGE_ERROR},
    {"a hardware memory error", SIGBUS, BUS_MCEERR_AR, false, FAULT_PAGE_ERROR},
    {"integer division by zero", SIGFPE, FPE_INTDIV, false, FAULT_DIVIDE_BY_ZERO},
    {"integer overflow", SIGFPE, FPE_INTOVF, false, FAULT_INTEGER_OVERFLOW},
    {"float division by zero", SIGFPE, FPE_FLTDIV, false, FAULT_FLOAT_DIVIDE_BY_ZERO},
    {"float overflow", SIGFPE, FPE_FLTOVF, false, FAULT_FLOAT_OVERFLOW},
    {"float underflow", SIGFPE, FPE_FLTUND, false, FAULT_FLOAT_UNDERFLOW},
    {"inexact float", SIGFPE, FPE_FLTRES, false, FAULT_FLOAT_INEXACT},
    {"invalid float operation", SIGFPE, FPE_FLTINV, false, FAULT_FLOAT_INVALID},
    {"subscript out of range", SIGFPE, FPE_FLTSUB, false, FAULT_ARRAY_BOUNDS},
    {"illegal opcode", SIGILL, ILL_ILLOPC, false, FAULT_ILLEGAL_INSTRUCTION},
    {"illegal operand (the trap instruction)", SIGILL, ILL_ILLOPN, false, FAULT_ILLEGAL_INSTRUCTION},
    {"privileged opcode", SIGILL, ILL_PRVOPC, false, FAULT_PRIVILEGED_INSTRUCTION},
    {"privileged register", SIGILL, ILL_PRVREG, false, FAULT_PRIVILEGED_INSTRUCTION},
    {"breakpoint instruction on x86", SIGTRAP, SI_KERNEL, false, FAULT_BREAKPOINT},
    {"breakpoint", SIGTRAP, TRAP_BRKPT, false, FAULT_BREAKPOINT},
    {"single step", SIGTRAP, TRAP_TRACE, false, FAULT_SINGLE_STEP},
    {"hardware watchpoint", SIGTRAP, TRAP_HWBKPT, false, FAULT_SINGLE_STEP},
    {"sent by a program, not a fault", SIGSEGV, SI_USER, false, 0},
    {"queued by a program", SIGFPE, SI_QUEUE, false, 0},
    {"sent to one thread by a program", SIGBUS, SI_TKILL, false, 0},
    {"an unknown bus error", SIGBUS, 99, false, 0},
    {"an undiagnosed float error", SIGFPE, 99, false, 0},
};

TEST(RuntimeErrorRules, EachFaultHasItsCode)
{
    for (const SignalCase &c : signalCases)
        EXPECT_EQ(error_hook_code_of(c.signal, c.siCode, c.nearStack), c.code) << c.name;
}

struct ModuleCase {
    const char *path;
    const char *module;
};

// A path names a module only when, after "." and ".." are resolved, it lies in the source folder's
// src directory. The folder right under src is the module, and src/main.cpp counts as brix.
// runtime, macros, brixton, src/other.cpp, tests and anything outside give "". corvanta-old shows
// that the folder is matched as a whole path component, not as a text prefix.
const ModuleCase moduleCases[] = {
    {"/home/me/corvanta/src/brix/game.cpp", "brix"},
    {"/home/me/corvanta/src/web/run_report.cpp", "web"},
    {"/home/me/corvanta/src/progtools/runtime_error.cpp", "progtools"},
    {"/home/me/corvanta/src/time/duration_text.cpp", "time"},
    {"/home/me/corvanta/src/sound/game_sound.cpp", "sound"},
    {"/home/me/corvanta/src/key/key_once.h", "key"},
    {"/home/me/corvanta/src/structs/weapons.cpp", "structs"},
    {"/home/me/corvanta/src/menu/audio_menu.cpp", "menu"},
    {"/home/me/corvanta/src/main.cpp", "brix"},
    {"/home/me/corvanta/build/../src/brix/enemy.cpp", "brix"},
    {"/home/me/corvanta/./src/./sound/../menu/audio_menu.cpp", "menu"},
    {"/home/me/corvanta/src/runtime/window.cpp", ""},
    {"/home/me/corvanta/src/runtime/internal/brieflz.h", ""},
    {"/home/me/corvanta/src/macros/anything.cpp", ""},
    {"/home/me/corvanta/tests/test_game.cpp", ""},
    {"/home/me/corvanta/src/brixton/game.cpp", ""},
    {"/home/me/corvanta/src/other.cpp", ""},
    {"/home/me/corvanta-old/src/brix/game.cpp", ""},
    {"/elsewhere/src/brix/game.cpp", ""},
    {"/usr/include/c++/12/bits/stl_vector.h", ""},
    {"../sysdeps/x86_64/multiarch/strlen-avx2.S", ""},
    {"", ""},
};

TEST(RuntimeErrorRules, TheGameModuleOfASourceFile)
{
    for (const ModuleCase &c : moduleCases)
        EXPECT_EQ(error_hook_module_of(c.path, "/home/me/corvanta"), c.module) << c.path;
    // A source folder written with a closing slash gives the same modules.
    EXPECT_EQ(error_hook_module_of("/home/me/corvanta/src/web/x.cpp", "/home/me/corvanta/"), "web")
        << "a source folder named with a closing slash";
}

TEST(RuntimeErrorRules, TheProgramKnowsItsSourceFolder)
{
    // The root the program keeps must place this file, by its CRV_SOURCE_DIR path, in the
    // progtools module.
    EXPECT_EQ(error_hook_module_of(std::string(CRV_SOURCE_DIR) + "/src/progtools/runtime_error.cpp",
                                   error_hook_source_root()),
              "progtools");
}

// ---- the clipboard, read as another program reads it ----

class XClipboard {
public:
    // XOpenDisplay(nullptr) uses DISPLAY. On failure d_ stays null, no window is made and open()
    // returns false.
    XClipboard() : d_(XOpenDisplay(nullptr))
    {
        if (!d_)
            return;
        // The window serves only as an X identity: conversions are delivered to a property on it,
        // and takeOver makes it the clipboard's owner.
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
    }
    ~XClipboard()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    bool open() const { return d_ != nullptr; }

    // The clipboard's text as UTF-8, or nothing when no program offers it.
    std::optional<std::string> read()
    {
        // Asks the clipboard's owner to convert its text to UTF8_STRING into property
        // CRV_TEST_PASTE on w_. The answer arrives as SelectionNotify, and a property of 0 there
        // means there is no owner or it refused.
        Atom utf8 = XInternAtom(d_, "UTF8_STRING", False), into = XInternAtom(d_, "CRV_TEST_PASTE", False);
        XConvertSelection(d_, clipboard_, utf8, into, w_, CurrentTime);
        XFlush(d_);
        XEvent e{};
        if (!waitFor(SelectionNotify, e) || e.xselection.property == 0)
            return std::nullopt;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        // The length is counted in 32-bit units, so LONG_MAX / 4 asks for the whole property at
        // once; True deletes it after reading, so the next read starts empty.
        XGetWindowProperty(d_, w_, into, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count, &after, &data);
        // For 8-bit data, count is the number of bytes; Xlib's buffer is freed with XFree.
        std::string text(reinterpret_cast<char *>(data), count);
        XFree(data);
        return text;
    }

    // Takes the clipboard over, as another program copying something would (the one that had it is told).
    void takeOver()
    {
        // The previous owner is sent SelectionClear; the tests then expect a keeper that lost the
        // clipboard to end.
        XSetSelectionOwner(d_, clipboard_, w_, CurrentTime);
        XSync(d_, False);
    }

private:
    // Drains queued events, dropping those of other types, and otherwise waits on the connection's
    // socket in 100 ms polls until the deadline.
    bool waitFor(int type, XEvent &e)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);   // a hang guard only
        while (std::chrono::steady_clock::now() < until) {
            while (XPending(d_)) {
                XNextEvent(d_, &e);
                if (e.type == type)
                    return true;
            }
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            poll(&p, 1, 100);
        }
        return false;
    }

    // d_ is null when the display could not be opened; read and takeOver use it as it is, so
    // callers check open() first.
    Display *d_;
    Window w_ = 0;
    Atom clipboard_ = 0;
};

// The processes that keep a clipboard for this program's runs: copies of `program` named crv-clipboard.
int clipboardKeepers(const std::string &program)
{
    int count = 0;
    DIR *proc = opendir("/proc");
    if (!proc)
        return 0;
    // Each /proc entry is tried; entries that are not processes fail readlink and are skipped. A
    // keeper runs the same executable as program, and only its comm name crv-clipboard sets it
    // apart from the program itself.
    while (dirent *e = readdir(proc)) {
        std::string dir = std::string("/proc/") + e->d_name;
        // readlink writes no terminating NUL; the zeroed buffer and the size less one keep exe a
        // terminated string.
        char exe[PATH_MAX] = {};
        if (readlink((dir + "/exe").c_str(), exe, sizeof exe - 1) <= 0 || program != exe)
            continue;
        std::ifstream comm(dir + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == "crv-clipboard";
    }
    closedir(proc);
    return count;
}

// Waits until the program has that many keepers (a keeper that has just lost the clipboard takes a moment to
// end; the wait is a hang guard only) and returns how many it has.
int keepersSettleAt(const std::string &program, int count)
{
    int now = clipboardKeepers(program);
    // Up to 200 rounds 50 ms apart, about 10 seconds; the last count is returned, so a mismatch
    // shows in the assertion.
    for (int i = 0; i < 200 && now != count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = clipboardKeepers(program);
    }
    return now;
}

std::string thisProgram()
{
    char exe[PATH_MAX] = {};
    // Keepers started by reports in this test process run this same executable and are found by
    // its path.
    return readlink("/proc/self/exe", exe, sizeof exe - 1) > 0 ? exe : "";
}

// ---- the box the player reads ----

class ReportBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In headless mode the boxes are recorded for headless_message_boxes rather than shown,
        // and they take the answers queued by headless_answer_message_boxes.
        window_use_headless();
        ASSERT_TRUE(window_init());
    }
};

TEST_F(ReportBox, NamesModuleLineAndMessage)
{
    error_hook_set_record(FAULT_ACCESS_VIOLATION, "web", 10);
    headless_answer_message_boxes({MB_ANSWER_NO});
    reportRuntimeError();
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    const ShownMessageBox &box = headless_message_boxes()[0];
    EXPECT_EQ(box.title, TITLE);
    EXPECT_EQ(box.flags, YES_NO_ERROR);
    // File and Line stand between the opening and a blank line; the message is followed by a
    // newline and then the question.
    EXPECT_EQ(box.text, "A runtime error occured.\nFile: web\nLine: 10\n\nInvalid memory access\n"
                        "Would you like To copy this To the clipboard?");
}

TEST_F(ReportBox, WithoutAGameStatementNamesOnlyTheMessage)
{
    // An empty module with line -1 stands for a fault outside game code: errorFile gives its fixed
    // text, and the box leaves out File and Line but keeps the blank line before the message.
    error_hook_set_record(FAULT_DIVIDE_BY_ZERO, "", -1);
    EXPECT_EQ(errorFile(), "OnError line support disabled");
    EXPECT_EQ(errorLine(), -1);
    reportRuntimeError();
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].text,
              "A runtime error occured.\n\nDivision by zero \nWould you like To copy this To the clipboard?");
}

TEST_F(ReportBox, YesCopiesTheDetailsNoLeavesTheClipboardAlone)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display, so no clipboard";
    XClipboard x;
    ASSERT_TRUE(x.open());
    std::string program = thisProgram();

    error_hook_set_record(FAULT_STACK_OVERFLOW, "menu", 77);
    headless_answer_message_boxes({MB_ANSWER_YES});
    reportRuntimeError();
    // Only the details are copied, without the opening or the question. Under X the text stays
    // with the clipboard's owner, so a keeper process must now hold it.
    EXPECT_EQ(x.read(), std::optional<std::string>("File: menu\nLine: 77\n\nStack overflow"));
    EXPECT_EQ(keepersSettleAt(program, 1), 1);

    error_hook_set_record(FAULT_ACCESS_VIOLATION, "brix", 5);
    headless_answer_message_boxes({MB_ANSWER_NO});
    reportRuntimeError();
    // After a No, the clipboard still holds the first report's text.
    EXPECT_EQ(x.read(), std::optional<std::string>("File: menu\nLine: 77\n\nStack overflow")) << "No changed it";

    // Copying again: the new keeper has the clipboard, the first one has let it go and ended.
    error_hook_set_record(FAULT_DIVIDE_BY_ZERO, "", -1);
    headless_answer_message_boxes({MB_ANSWER_YES});
    reportRuntimeError();
    // Without a game statement, the copy starts at the blank line.
    EXPECT_EQ(x.read(), std::optional<std::string>("\nDivision by zero "));
    x.takeOver();
    EXPECT_EQ(keepersSettleAt(program, 0), 0) << "a keeper stays after another program took the clipboard";
}

// ---- real faults of a real program ----

const std::string FAULT_PROGRAM = std::string(CRV_BINARY_DIR) + "/corvanta_e2e_fault";

// exitCode is -1 when the hang guard killed the process or it ended other than by exiting. The
// fault program is expected to exit with 128 plus the signal number, not to die by the signal.
struct ProgramRun {
    bool finished = false;   // false: killed by the hang guard
    int status = 0;
    std::string out, err;
    int exitCode() const { return finished && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Runs the fault program with these variables added, in a process group of its own; reads what it prints until
// it has ended (the report copy it starts prints too). The timeout is a hang guard only.
ProgramRun runFaultProgram(const std::vector<std::string> &variables)
{
    ProgramRun run;
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.push_back(*e);
    // The given variables are appended after the inherited ones.
    env.insert(env.end(), variables.begin(), variables.end());
    std::vector<char *> envp;
    for (std::string &v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    // O_CLOEXEC keeps the read ends out of the child; the dup2 actions give it copies of the write
    // ends as stdout and stderr, which stay open across exec.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 puts the child in a new group that it leads, so kill(-pid) below also reaches the
    // processes it starts in that group.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::string program = FAULT_PROGRAM;
    char *argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's write ends are closed so that reading meets end of file once the child and the
    // processes it started have closed theirs.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        return run;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool outOpen = true, errOpen = true;
    // Processes the program starts print through the inherited pipes, so reading goes on after the
    // program exits, until both pipes close or 60 seconds pass.
    while ((outOpen || errOpen || !run.finished) && std::chrono::steady_clock::now() < until) {
        // A closed pipe is given fd -1, which poll ignores.
        pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        poll(p, 2, 50);
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            // A read of 0 is end of file and -1 is an error; either one stops reading that pipe.
            if (n > 0)
                (i == 0 ? run.out : run.err).append(buf, size_t(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
        // WNOHANG reaps the child without blocking the reads.
        if (!run.finished && waitpid(pid, &run.status, WNOHANG) == pid)
            run.finished = true;
    }
    if (!run.finished) {
        // The whole group is killed and the child is then reaped, so no zombie is left.
        kill(-pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
    close(out[0]);
    close(err[0]);
    return run;
}

// The texts of the boxes the program showed, in order.
std::vector<std::string> boxTexts(const std::string &out)
{
    std::vector<std::string> texts;
    const std::string begins = "box text begins\n", ends = "\nbox text ends\n";
    // Each text lies between a "box text begins" line and a "box text ends" line; a begin marker
    // with no end stops the search, and searching resumes after each end marker.
    for (size_t at = out.find(begins); at != std::string::npos; at = out.find(begins, at)) {
        size_t start = at + begins.size(), end = out.find(ends, start);
        if (end == std::string::npos)
            break;
        texts.push_back(out.substr(start, end - start));
        at = end + ends.size();
    }
    return texts;
}

// The line of fault_drill.cpp marked "drill: <kind>", counted from 1; 0 when there is none.
int64_t drillLine(const std::string &kind)
{
    // The line is found when the test runs, so moving a marked statement keeps the expected line
    // in step. The marker must end its line, as a trailing comment on the statement it marks.
    std::ifstream source(std::string(CRV_SOURCE_DIR) + "/src/progtools/fault_drill.cpp");
    std::string line, marker = "// drill: " + kind;
    for (int64_t number = 1; std::getline(source, line); ++number)
        if (line.size() >= marker.size() && line.compare(line.size() - marker.size(), marker.size(), marker) == 0)
            return number;
    return 0;
}

struct FaultCase {
    const char *kind;
    int signal;
    const char *message;
};

// kind is passed as CRV_TEST_FAULT and names the marker in fault_drill.cpp; signal fixes the
// expected exit code.
const FaultCase faultCases[] = {
    {"null-write", SIGSEGV, "Invalid memory access"},
    {"divide", SIGFPE, "Division by zero "},
    {"stack", SIGSEGV, "Stack overflow"},
    {"library", SIGSEGV, "Invalid memory access"},
    {"inlined", SIGSEGV, "Invalid memory access"},
    {"thread", SIGSEGV, "Invalid memory access"},
    {"thread-stack", SIGSEGV, "Stack overflow"},
};

TEST(RealFaults, EachIsReportedOnceAtItsGameStatementAndEndsTheProgramAsAFailure)
{
    for (const FaultCase &c : faultCases) {
        int64_t line = drillLine(c.kind);
        ASSERT_GT(line, 0) << "no statement marked for " << c.kind;
        ProgramRun run = runFaultProgram({"CRV_TEST_HEADLESS=1", std::string("CRV_TEST_FAULT=") + c.kind});
        std::string context = std::string(c.kind) + "\n--- output:\n" + run.out + "--- errors:\n" + run.err;
        EXPECT_TRUE(run.finished) << "hung: " << context;
        EXPECT_EQ(run.exitCode(), 128 + c.signal) << context;
        // The flags line must follow the title line directly, with its value compared exactly as
        // printed.
        EXPECT_NE(run.out.find("box title: " + TITLE + "\nbox flags: 20\n"), std::string::npos) << context;
        std::vector<std::string> boxes = boxTexts(run.out);
        ASSERT_EQ(boxes.size(), 1u) << context;
        // The module is progtools because fault_drill.cpp lies in src/progtools. The line is that
        // of the marked statement for every kind, including the library, inlined and thread cases.
        EXPECT_EQ(boxes[0], OPENING + "File: progtools\nLine: " + std::to_string(line) + "\n\n" + c.message + QUESTION)
            << context;
    }
}

TEST(RealFaults, OutsideTheGameNoStatementIsNamed)
{
    ProgramRun run = runFaultProgram({"CRV_TEST_HEADLESS=1", "CRV_TEST_FAULT=outside"});
    std::string context = "--- output:\n" + run.out + "--- errors:\n" + run.err;
    EXPECT_EQ(run.exitCode(), 128 + SIGSEGV) << context;
    std::vector<std::string> boxes = boxTexts(run.out);
    ASSERT_EQ(boxes.size(), 1u) << context;
    // A fault whose statement is not in a game module gets no File or Line lines.
    EXPECT_EQ(boxes[0], OPENING + "\nInvalid memory access" + QUESTION) << context;
}

TEST(RealFaults, TwoThreadsFaultingAtOnceGiveOneReport)
{
    ProgramRun run = runFaultProgram({"CRV_TEST_HEADLESS=1", "CRV_TEST_FAULT=two-threads"});
    std::string context = "--- output:\n" + run.out + "--- errors:\n" + run.err;
    EXPECT_TRUE(run.finished) << "hung: " << context;
    EXPECT_EQ(run.exitCode(), 128 + SIGSEGV) << context;
    // Only the number of boxes is checked; a second report would add another box.
    EXPECT_EQ(boxTexts(run.out).size(), 1u) << context;
}

// A thread faults and nobody waits for it; the main thread goes on and ends the program, as a close request
// would, while the report is still coming up. The report is still shown, and the program still ends as a failure,
// whichever way the main thread takes out.
TEST(RealFaults, AFaultOnAnotherThreadIsNeverEndedAsASuccess)
{
    // The two kinds differ in how the main thread leaves the program; both are expected to give
    // the same report and status.
    for (const char *kind : {"unwaited-thread-end", "unwaited-thread-return"}) {
        ProgramRun run = runFaultProgram({"CRV_TEST_HEADLESS=1", std::string("CRV_TEST_FAULT=") + kind});
        std::string context = std::string(kind) + "\n--- output:\n" + run.out + "--- errors:\n" + run.err;
        EXPECT_TRUE(run.finished) << "hung: " << context;
        EXPECT_EQ(run.exitCode(), 128 + SIGSEGV) << context;
        std::vector<std::string> boxes = boxTexts(run.out);
        ASSERT_EQ(boxes.size(), 1u) << context;
        EXPECT_EQ(boxes[0], OPENING + "\nInvalid memory access" + QUESTION) << context;
    }
}

TEST(RealFaults, AFaultWhileTheReportRunsEndsTheProgram)
{
    ProgramRun run = runFaultProgram({"CRV_TEST_HEADLESS=1", "CRV_TEST_FAULT=divide", "CRV_TEST_FAULT_IN_REPORT=1"});
    std::string context = "--- output:\n" + run.out + "--- errors:\n" + run.err;
    EXPECT_TRUE(run.finished) << "hung: " << context;
    EXPECT_EQ(run.exitCode(), 128 + SIGFPE) << context;
    // The fault raised inside the report still ends the program with the first fault's signal.
    EXPECT_EQ(boxTexts(run.out).size(), 1u) << "the report's own fault was reported again: " << context;
}

TEST(RealFaults, YesLeavesTheDetailsOnTheClipboardAfterTheProgramHasEnded)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display, so no clipboard";
    XClipboard x;
    ASSERT_TRUE(x.open());
    // CRV_TEST_ANSWER sets the box's answer for this run; the clipboard check below needs it to be
    // the one that copies.
    ProgramRun run = runFaultProgram({"CRV_TEST_HEADLESS=1", "CRV_TEST_FAULT=null-write", "CRV_TEST_ANSWER=6"});
    std::string context = "--- output:\n" + run.out + "--- errors:\n" + run.err;
    EXPECT_EQ(run.exitCode(), 128 + SIGSEGV) << context;
    EXPECT_EQ(x.read(), "File: progtools\nLine: " + std::to_string(drillLine("null-write")) +
                            "\n\nInvalid memory access")
        << context;
    // The keeper runs the fault program's executable and outlives it: the program has exited, yet
    // the text is still readable.
    EXPECT_EQ(keepersSettleAt(FAULT_PROGRAM, 1), 1) << context;
    x.takeOver();
    EXPECT_EQ(keepersSettleAt(FAULT_PROGRAM, 0), 0) << "a keeper stays after another program took the clipboard";
}

} // namespace
