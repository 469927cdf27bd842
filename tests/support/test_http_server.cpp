// tests/support/test_http_server.cpp — loopback web servers for the tests of the network code.
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 lets the system pick a free port, which getsockname reads back into *port. On any failure
// the socket is closed and -1 returned, with *port untouched.
int listenOnLoopback(int *port, int backlog)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

bool sendAll(int fd, const std::string &data)
{
    for (size_t done = 0; done < data.size();) {
        // MSG_NOSIGNAL makes a send to a peer that has gone fail instead of raising SIGPIPE; the
        // endless answer relies on that false result to stop.
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

std::string ReceivedRequest::header(const std::string &name) const
{
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find("\r\n", at);
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(at, end - at);
        size_t colon = line.find(':');
        // The colon must sit right at the name's length, so asking for "Expect" matches "expect:
        // x" but not "Expected: x". The first matching line wins, and leading spaces of the value
        // are dropped.
        if (colon != std::string::npos && colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
            size_t v = line.find_first_not_of(' ', colon + 1);
            return v == std::string::npos ? "" : line.substr(v);
        }
        at = end + 2;
    }
    return "";
}

TestHttpServer::TestHttpServer()
{
    listener_ = listenOnLoopback(&port_, 64);
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        stopPipe_[0] = stopPipe_[1] = -1;
    // The thread starts only with a listening socket, so when listening failed port() stays 0 and
    // no request is ever recorded.
    if (listener_ >= 0)
        thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer()
{
    // One byte on the pipe wakes serve's poll and ends its loop. Held connections are closed only
    // after the join, since the serving thread may still add to held_.
    if (stopPipe_[1] >= 0) {
        char c = 0;
        (void)!write(stopPipe_[1], &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    for (int fd : held_)
        close(fd);
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            close(fd);
}

std::string TestHttpServer::base() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string TestHttpServer::url(const std::string &path) const
{
    return base() + path;
}

void TestHttpServer::answer(const std::string &path, TestAnswer a)
{
    std::lock_guard<std::mutex> held(lock_);
    // Replaces any earlier answer for the same path. The match is exact, query included, and it
    // happens under the lock because the serving thread reads the map.
    answers_[path] = std::move(a);
}

void TestHttpServer::answer(const std::string &path, int status, const std::string &body)
{
    TestAnswer a;
    a.status = status;
    a.body = body;
    answer(path, std::move(a));
}

std::vector<ReceivedRequest> TestHttpServer::requests()
{
    std::lock_guard<std::mutex> held(lock_);
    return requests_;
}

int64_t TestHttpServer::connections()
{
    std::lock_guard<std::mutex> held(lock_);
    return connections_;
}

void TestHttpServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> held(lock_);
            ++connections_;
        }
        // Connections are handled one at a time on this thread, so a delayed or endless answer
        // holds back every later connection.
        handle(fd);
    }
}

// One request per connection: read it whole, answer, close (the client is told so).
void TestHttpServer::handle(int fd)
{
    std::string data;
    char chunk[65536];
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    bool continued = false;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                ReceivedRequest probe;
                probe.headers = data.substr(0, headerEnd + 2);
                std::string length = probe.header("Content-Length");
                contentLength = length.empty() ? 0 : std::stoul(length);
                // 100 Continue is sent once, so a client that waits for it before sending its body
                // is not left stalled.
                if (!continued && strcasecmp(probe.header("Expect").c_str(), "100-continue") == 0) {
                    sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
                    continued = true;
                }
            }
        }
        // Done when the headers, the blank line and the whole body are in. For example, \r\n\r\n
        // starting at 100 with Content-Length 10 needs 114 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength)
            break;
        pollfd p{fd, POLLIN, 0};
        // A client that stays silent for 5 s, or closes early, leaves no request recorded.
        if (poll(&p, 1, 5000) <= 0) {
            close(fd);
            return;
        }
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            close(fd);
            return;
        }
        data.append(chunk, size_t(n));
    }
    ReceivedRequest r;
    size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = requestLine.find(' ', sp1 + 1);
    r.method = requestLine.substr(0, sp1);
    r.path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // Runs from after the request line up to and including the last header's CRLF, the form
    // header() walks. The body keeps exactly Content-Length bytes and drops anything beyond.
    r.headers = data.substr(lineEnd + 2, headerEnd + 2 - (lineEnd + 2));
    r.body = data.substr(headerEnd + 4, contentLength);
    TestAnswer a;
    a.status = 404;
    a.body = "<html><body>404 Not Found</body></html>\n";
    {
        std::lock_guard<std::mutex> held(lock_);
        // The request is recorded before its answer is chosen, so hanging and 404 requests show in
        // requests() too.
        requests_.push_back(r);
        auto it = answers_.find(r.path);
        if (it != answers_.end())
            a = it->second;
        if (a.hang) {
            // Left open with nothing written, so the client waits until the destructor closes it.
            held_.push_back(fd);
            return;
        }
    }
    if (a.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
    std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n" + a.headers +
                       "Connection: close\r\n";
    if (a.endless) {
        // Sends no Content-Length, then 64 KiB blocks of 'x' until a send fails, which happens
        // once the client closes.
        sendAll(fd, head + "Content-Type: application/octet-stream\r\n\r\n");
        std::string block(65536, 'x');
        while (sendAll(fd, block)) {
        }
        close(fd);
        return;
    }
    head += "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n";
    // A HEAD answer carries the Content-Length of the body but not the body itself.
    sendAll(fd, head + (r.method == "HEAD" ? "" : a.body));
    shutdown(fd, SHUT_WR);
    // Let the client close first, so that it never sees a reset before it has read everything.
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 2000) > 0 && recv(fd, chunk, sizeof chunk, 0) > 0) {
    }
    close(fd);
}

SilentListener::SilentListener()
{
    fd_ = listenOnLoopback(&port_, 16);
    if (fd_ >= 0)
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);   // counting knocks never waits for one
}

SilentListener::~SilentListener()
{
    if (fd_ >= 0)
        close(fd_);
}

std::string SilentListener::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int64_t SilentListener::knocks()
{
    int64_t n = 0;
    for (;;) {
        // Each queued connection is accepted and closed at once. The listener is non-blocking, so
        // the loop ends when the queue is empty, and a later call counts only newer knocks.
        int c = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0)
            return n;
        close(c);
        ++n;
    }
}

int closedLoopbackPort()
{
    int port = 0;
    int fd = listenOnLoopback(&port, 1);
    if (fd >= 0)
        close(fd);   // nobody listens there now; the port is not handed out again at once
    return port;
}
