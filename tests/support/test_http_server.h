// tests/support/test_http_server.h — web servers on the loopback interface for the tests of the network code: one
// that answers each path as a test says and keeps every request it got, and a bare listening socket (it never
// answers, and tells whether anyone knocked).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct ReceivedRequest {
    std::string method, path;   // path with its query
    std::string headers;        // the header lines as sent, each ending in CRLF
    std::string body;
    std::string header(const std::string &name) const;   // a header's value (name in any case), "" when absent
};

struct TestAnswer {
    int status = 200;
    std::string body;
    std::string headers;        // extra header lines, each ending in CRLF (e.g. "Location: /b\r\n")
    bool hang = false;          // read the request, then never answer
    bool endless = false;       // answer with a body that never ends
    int delayMs = 0;            // wait this long before answering
};

class TestHttpServer {
public:
    TestHttpServer();           // listening on 127.0.0.1 at a free port, answering from a thread of its own
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    int port() const { return port_; }
    std::string base() const;                        // "http://127.0.0.1:PORT"
    std::string url(const std::string &path) const;  // base() + path
    void answer(const std::string &path, TestAnswer a);   // paths without an answer get a 404
    void answer(const std::string &path, int status, const std::string &body);
    std::vector<ReceivedRequest> requests();         // every request so far, oldest first
    int64_t connections();                           // connections accepted so far

private:
    void serve();
    void handle(int fd);

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::unordered_map<std::string, TestAnswer> answers_;
    std::vector<ReceivedRequest> requests_;
    std::vector<int> held_;     // connections of hanging answers, closed at the end
    int64_t connections_ = 0;
};

// A socket that listens on 127.0.0.1 and never accepts: a connection to it completes, and then nothing answers.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    int port() const { return port_; }
    std::string url(const std::string &path) const;
    int64_t knocks();   // connections waiting to be accepted (taken off the queue as they are counted)

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that nobody listens on (a connection to it is refused at once).
int closedLoopbackPort();
