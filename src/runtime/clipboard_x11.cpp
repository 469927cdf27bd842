// The clipboard on X11. An X11 clipboard lives only as long as the program that owns it, and the report's text
// must stay after the game has gone: so the text is handed to a keeper, a fresh copy of the program that owns the
// clipboard and serves it to other programs until one of them takes the clipboard over, as clipboard tools do. The
// keeper never starts the game: it is recognised before main runs and uses nothing but Xlib.
#include "runtime/error_hook.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *KEEPER_VARIABLE = "CRV_CLIPBOARD_KEEPER";
constexpr int KEEPER_ANSWER_MS = 5000;                 // how long the keeper may take to own the clipboard
constexpr size_t LARGEST_CLIPBOARD_TEXT = 64 * 1024;   // bytes; larger texts would need X's incremental transfer
constexpr char KEEPER_OWNS = '1';                      // the keeper's answer once the clipboard is its own

int ignoreXError(Display *, XErrorEvent *)
{
    return 0;   // a requestor that went away meanwhile is no reason to give the clipboard up
}

bool isAscii(const std::string &text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// A timestamp from the X server, which owning a selection asks for (the current time is not one).
Time serverTime(Display *d, Window w)
{
    XSelectInput(d, w, PropertyChangeMask);
    XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent(d, w, PropertyChangeMask, &e);
    XSelectInput(d, w, NoEventMask);
    return e.xproperty.time;
}

struct Atoms {
    Atom clipboard, targets, timestamp, utf8, textPlainUtf8, text;
};

// Answers one request for the clipboard's contents.
void answer(Display *d, const XSelectionRequestEvent &r, const Atoms &a, const std::string &text, Time since)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    Atom property = r.property == None ? r.target : r.property;   // as old clients ask
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    if (r.selection != a.clipboard || (r.time != CurrentTime && r.time < since)) {
        // not ours to answer: refused
    } else if (r.target == a.targets) {
        std::vector<Atom> offered = {a.targets, a.timestamp, a.utf8, a.textPlainUtf8, a.text};
        if (isAscii(text))
            offered.push_back(XA_STRING);
        XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(offered.data()), int(offered.size()));
        reply.property = property;
    } else if (r.target == a.timestamp) {
        long time = long(since);
        XChangeProperty(d, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&time), 1);
        reply.property = property;
    } else if (r.target == a.utf8 || r.target == a.textPlainUtf8 || r.target == a.text ||
               (r.target == XA_STRING && isAscii(text))) {
        Atom type = r.target == a.text ? a.utf8 : r.target;
        XChangeProperty(d, r.requestor, property, type, 8, PropModeReplace, bytes, int(text.size()));
        reply.property = property;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
    XFlush(d);
}

// The keeper: reads the text from its input, owns the clipboard, says so on its output, and then serves the
// clipboard on its own (no terminal, no session of the game's) until another program takes it or the display ends.
[[noreturn]] void keepClipboard()
{
    unsetenv(KEEPER_VARIABLE);
    prctl(PR_SET_NAME, "crv-clipboard");
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(STDIN_FILENO, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() + size_t(n) > LARGEST_CLIPBOARD_TEXT)
            _exit(1);
        text.append(buf, size_t(n));
    }
    // Nothing of the program that started it stays open here: whoever waits for that program's output is not
    // kept waiting by the keeper.
    const int answerTo = 3;
    dup2(STDOUT_FILENO, answerTo);
    close_range(answerTo + 1, ~0u, 0);
    int nothing = open("/dev/null", O_RDWR);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(nothing, fd);
    if (nothing > answerTo)
        close(nothing);
    setsid();

    Display *d = XOpenDisplay(nullptr);
    if (!d)
        _exit(1);
    XSetErrorHandler(ignoreXError);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atoms a{XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "TARGETS", False), XInternAtom(d, "TIMESTAMP", False),
            XInternAtom(d, "UTF8_STRING", False), XInternAtom(d, "text/plain;charset=utf-8", False),
            XInternAtom(d, "TEXT", False)};
    Time since = serverTime(d, w);
    XSetSelectionOwner(d, a.clipboard, w, since);
    if (XGetSelectionOwner(d, a.clipboard) != w)
        _exit(1);
    char owns = KEEPER_OWNS;
    (void)!write(answerTo, &owns, 1);
    close(answerTo);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear && e.xselectionclear.selection == a.clipboard)
            break;
        if (e.type == SelectionRequest)
            answer(d, e.xselectionrequest, a, text, since);
    }
    XCloseDisplay(d);
    _exit(0);
}

// Every program that links the clipboard checks this before main: the keeper is this program started again.
__attribute__((constructor)) void keepClipboardWhenAsked()
{
    if (std::getenv(KEEPER_VARIABLE))
        keepClipboard();
}

// Writes the text to the keeper; a keeper that is gone makes the write fail instead of ending this program.
bool writeToKeeper(int fd, const std::string &text)
{
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    timespec now{};
    while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return done == text.size();
}

} // namespace

void setClipboardText(const std::string &text)
{
    if (text.size() > LARGEST_CLIPBOARD_TEXT)
        return;
    int toKeeper[2], fromKeeper[2];
    if (pipe2(toKeeper, O_CLOEXEC) != 0)
        return;
    if (pipe2(fromKeeper, O_CLOEXEC) != 0) {
        close(toKeeper[0]);
        close(toKeeper[1]);
        return;
    }
    std::vector<char *> environment;
    std::string keeperVariable = std::string(KEEPER_VARIABLE) + "=1";
    for (char **e = environ; e && *e; ++e)
        environment.push_back(*e);
    environment.push_back(keeperVariable.data());
    environment.push_back(nullptr);
    char name[] = "crv-clipboard";
    char *arguments[] = {name, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toKeeper[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromKeeper[1], STDOUT_FILENO);
    pid_t keeper = 0;
    bool started = posix_spawn(&keeper, "/proc/self/exe", &actions, nullptr, arguments, environment.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(toKeeper[0]);
    close(fromKeeper[1]);
    bool written = started && writeToKeeper(toKeeper[1], text);
    close(toKeeper[1]);
    // The keeper is not waited for: it lives on after this program. Its answer is: the clipboard is its own.
    if (written) {
        pollfd p{fromKeeper[0], POLLIN, 0};
        char owns = 0;
        while (poll(&p, 1, KEEPER_ANSWER_MS) < 0 && errno == EINTR) {
        }
        if (p.revents & POLLIN)
            (void)!read(fromKeeper[0], &owns, 1);
    }
    close(fromKeeper[0]);
}
