// tests/support/child_process.h — another program run by a test: started with its own arguments and environment,
// its standard output read line by line, ended when the test is done with it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    // Starts argv[0] (looked up on PATH) with the extra environment entries ("NAME=value") in the folder cwd ("" for
    // the test's own); its error output goes to errorFile when one is named.
    explicit ChildProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                          const std::string &cwd = "", const std::string &errorFile = "");
    ~ChildProcess();   // ends it and what it started (its process group) when it still runs
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return pid_ > 0; }
    std::string readLine(int timeoutMs);   // the next line of its output without the line break; "" at the end
    int wait();                            // its exit status, or -1 when a signal ended it
    void signal(int number);               // sends it (not its group) the signal

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    int status_ = -2;
};

int runShell(const std::string &command);   // the exit status of sh -c command
std::string shellQuote(const std::string &text);
std::string makeTempFolder(const std::string &prefix);   // a fresh folder under /tmp
void removeTree(const std::string &path);
std::string readWholeFile(const std::string &path);   // "" when it cannot be read
bool writeWholeFile(const std::string &path, const std::string &bytes);
bool waitForConnection(int port, int timeoutMs);   // until something listens on the loopback port
