// tests/support/child_process.cpp — other programs run by the tests, and the files and folders they share.
#include "support/child_process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

ChildProcess::ChildProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                           const std::string &cwd, const std::string &errorFile)
{
    int fds[2];
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e)
        envStrings.push_back(*e);
    for (const std::string &e : env)
        envStrings.push_back(e);
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (std::string &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // A process group of its own lets the destructor signal the child and everything it starts
        // together; the child writes its standard output into the pipe and its standard error,
        // when a file is named, onto the end of that file.
        setpgid(0, 0);   // a group of its own: whatever it starts ends with it
        dup2(fds[1], 1);
        if (!errorFile.empty()) {
            int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err >= 0)
                dup2(err, 2);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        // Exit codes 126 and 127 tell a missing working folder and a program that could not be
        // started apart from any code of the program itself.
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    // Parent and child both set the group, so it exists before either one goes on, whichever runs
    // first.
    if (pid_ > 0)
        setpgid(pid_, pid_);   // as the child does: whichever comes first
    // Closing the parent's copy of the write end makes a read see end of file once the child and
    // everything it started have closed theirs.
    close(fds[1]);
    out_ = fds[0];
}

// status_ of -2 means the child has not been waited for yet: it gets SIGTERM, up to 100 checks 20
// ms apart (2 s), then SIGKILL for the whole group, and for itself as well if it is still running.
ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && status_ == -2) {
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                status_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(-pid_, SIGKILL);   // anything of the group still there
        if (status_ == -2) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (out_ >= 0)
        close(out_);
}

// Keeps partial output in pending_ between calls; "a\nb" read at once returns "a" and keeps "b". A
// timeout, end of output or a read error also returns "", the same as an empty line.
std::string ChildProcess::readLine(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                           .count());
        pollfd p{out_, POLLIN, 0};
        if (out_ < 0 || left <= 0 || poll(&p, 1, left) <= 0)
            return "";
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            return "";
        pending_.append(buf, size_t(n));
    }
}

// The result is kept, so later calls return it again: the exit code, or -1 when a signal ended the
// child.
int ChildProcess::wait()
{
    if (pid_ <= 0)
        return -1;
    if (status_ == -2) {
        int st = 0;
        while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return status_;
}

// Only before the child has been waited for, and only to the child, not its group.
void ChildProcess::signal(int number)
{
    if (pid_ > 0 && status_ == -2)
        kill(pid_, number);
}

int runShell(const std::string &command)
{
    int st = std::system(command.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Each single quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string shellQuote(const std::string &text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string makeTempFolder(const std::string &prefix)
{
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    char *made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

void removeTree(const std::string &path)
{
    // Only paths under /tmp/ are removed; chmod first lets rm enter folders a test made
    // unreadable.
    if (path.size() > 5 && path.rfind("/tmp/", 0) == 0)
        runShell("chmod -R u+rwx " + shellQuote(path) + " 2>/dev/null; rm -rf " + shellQuote(path));
}

std::string readWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeWholeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

bool waitForConnection(int port, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        // A new socket for each try, since one whose connect failed is not reused; each try is
        // against the loopback address, 20 ms apart.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(port));
        bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
