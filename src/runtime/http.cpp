// HTTP transfers on libcurl's easy interface: one whole transfer per call, the answer kept in memory or in a file.
#include "runtime/http.h"

#include "runtime/http_testing.h"

#include <curl/curl.h>
#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <unistd.h>
#include <unordered_map>

namespace {

const char *const USER_AGENT = "Mozilla/5.0 Gecko/41.0 Firefox/41.0";
constexpr int64_t DEFAULT_CONNECT_TIMEOUT_MS = 30000;
constexpr int64_t DEFAULT_TOTAL_TIMEOUT_MS = 0;   // no limit
// A transfer that moves no byte for this long has stalled and fails, whatever its timeouts: a server that takes
// the connection and never answers must not hold the game (the run report at start-up has no time limit of its
// own), while a long download that keeps moving goes on.
constexpr int64_t STALL_SECONDS = 30;
// Bodies and headers start in a buffer this large and grow by the new chunk plus as much again, so that the small
// replies the game asks for never need a second allocation.
constexpr size_t BUFFER_STEP = 512 * 1024;   // bytes
// A redirect chain longer than this is a loop, not an answer (a transfer without a time limit would never end).
constexpr long MOST_REDIRECTS = 10;
// No answer the game asks for comes near this; a server that sends more (or never stops) fails the transfer
// instead of filling the memory or the disk.
constexpr int64_t LARGEST_BODY = int64_t(256) << 20;   // bytes

enum : int64_t { STATUS_FINISHED = -2, STATUS_FAILED = -3 };

struct Request {
    int64_t status = -1;
    long code = 0;            // the HTTP status code, 0 until a response came
    std::string body, headers;
    std::string error;        // libcurl's message when the transfer failed
};

// Where a transfer's bytes go: a growing buffer in memory, or a file.
struct Sink {
    std::string *buffer = nullptr;
    int fd = -1;
    int64_t written = 0;
    int64_t limit = LARGEST_BODY;
};

struct HttpState {
    std::mutex lock;   // guards everything below: requests may be made on several threads
    std::unordered_map<int64_t, std::unique_ptr<Request>> requests;
    int64_t nextRequest = 1;
    std::string caFile;   // tests: a certificate authority of their own
    int64_t largestBody = LARGEST_BODY;
    int64_t stallSeconds = STALL_SECONDS;
};
HttpState &http = *new HttpState;   // never destroyed: the process may end while another thread still transfers

struct ThreadTimeouts {
    int64_t connectMs = DEFAULT_CONNECT_TIMEOUT_MS;
    int64_t totalMs = DEFAULT_TOTAL_TIMEOUT_MS;
};
thread_local ThreadTimeouts timeouts;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t receiveIntoBuffer(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    size_t bytes = size * count;
    if (sink->written + int64_t(bytes) > sink->limit)
        return 0;   // libcurl then ends the transfer with a write error
    std::string &buffer = *sink->buffer;
    try {
        if (buffer.size() + bytes > buffer.capacity())
            buffer.reserve(buffer.capacity() + bytes + BUFFER_STEP);
        buffer.append(data, bytes);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    sink->written += int64_t(bytes);
    return bytes;
}

size_t receiveIntoFile(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    size_t bytes = size * count;
    if (sink->written + int64_t(bytes) > sink->limit)
        return 0;
    for (size_t done = 0; done < bytes;) {
        ssize_t n = write(sink->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        done += size_t(n);
    }
    sink->written += int64_t(bytes);
    return bytes;
}

// The settings every transfer shares: straight to the server (no proxy, whatever the environment names),
// redirects followed (over HTTP and HTTPS only, and not forever), the user agent, the calling thread's timeouts,
// no signals, the peer's certificate verified.
void setCommonOptions(CURL *curl, const std::string &url, const std::string &caFile, int64_t stallSeconds)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");   // an empty proxy also turns off http_proxy, ALL_PROXY and the rest
    curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MOST_REDIRECTS);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeouts.totalMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(stallSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
}

const char *methodWord(int64_t method)
{
    switch (method) {
    case HTTP_POST: return "POST";
    case HTTP_PUT: return "PUT";
    case HTTP_PATCH: return "PATCH";
    case HTTP_DELETE: return "DELETE";
    default: return "GET";
    }
}

// The text up to its first zero byte, with any byte that is not UTF-8 replaced by U+FFFD: the screen reader and the
// desktop take only valid text.
std::string asText(const std::string &bytes)
{
    std::string upToZero(bytes.c_str());
    gchar *valid = g_utf8_make_valid(upToZero.data(), gssize(upToZero.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

void performRequest(Request &r, int64_t method, const std::string &url, const std::string &data)
{
    std::string caFile;
    int64_t limit, stallSeconds;
    {
        std::lock_guard<std::mutex> held(http.lock);
        caFile = http.caFile;
        limit = http.largestBody;
        stallSeconds = http.stallSeconds;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        r.status = STATUS_FAILED;
        r.error = "the transfer could not be set up";
        return;
    }
    try {
        r.body.reserve(BUFFER_STEP);
        r.headers.reserve(BUFFER_STEP);
    } catch (const std::bad_alloc &) {
    }
    Sink body{&r.body, -1, 0, limit};
    Sink headers{&r.headers, -1, 0, limit};
    char errorText[CURL_ERROR_SIZE] = "";
    setCommonOptions(curl, url, caFile, stallSeconds);
    if (method == HTTP_POST)
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // A post without data sends an empty body (libcurl would otherwise read one from the standard input).
    if (!data.empty() || method == HTTP_POST) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(data.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, methodWord(method));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receiveIntoBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, receiveIntoBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.code);
        if (!r.body.empty())
            r.body.shrink_to_fit();
        r.status = STATUS_FINISHED;
    } else {
        r.error = errorText[0] ? errorText : curl_easy_strerror(result);
        r.code = 0;   // a transfer cut off after its status line is no answer
        r.body.clear();
        r.status = STATUS_FAILED;
    }
    curl_easy_cleanup(curl);
}

Request *findRequest(int64_t request)
{
    auto it = http.requests.find(request);
    return it == http.requests.end() ? nullptr : it->second.get();
}

} // namespace

void setHttpTimeouts(int64_t connectMs, int64_t totalMs)
{
    timeouts.connectMs = connectMs == -1 ? DEFAULT_CONNECT_TIMEOUT_MS : connectMs;
    timeouts.totalMs = totalMs == -1 ? DEFAULT_TOTAL_TIMEOUT_MS : totalMs;
}

int64_t httpRequest(int64_t method, const std::string &url, const std::string &data)
{
    if (url.empty())
        return 0;
    initCurlOnce();
    std::unique_ptr<Request> r;
    try {
        r = std::make_unique<Request>();
    } catch (const std::bad_alloc &) {
        return 0;
    }
    performRequest(*r, method, url, data);
    std::lock_guard<std::mutex> held(http.lock);
    int64_t id = http.nextRequest++;
    http.requests.emplace(id, std::move(r));
    return id;
}

std::string httpInfo(int64_t request, int64_t what)
{
    std::lock_guard<std::mutex> held(http.lock);
    const Request *r = findRequest(request);
    if (!r)
        return "";
    switch (what) {
    case HTTP_INFO_STATUS: return std::to_string(r->code);
    case HTTP_INFO_BODY: return asText(r->body);
    case HTTP_INFO_ERROR: return r->error;
    case HTTP_INFO_HEADERS: return asText(r->headers);
    default: return "";
    }
}

int64_t finishHttp(int64_t request)
{
    std::lock_guard<std::mutex> held(http.lock);
    auto it = http.requests.find(request);
    if (it == http.requests.end())
        return 0;
    int64_t finished = it->second->status == STATUS_FINISHED ? 1 : 0;
    http.requests.erase(it);
    return finished;
}

int64_t downloadFile(const std::string &url, const std::string &fileName)
{
    if (url.empty() || fileName.empty())
        return 0;
    initCurlOnce();
    // A link in the file's place is not followed: in a folder others can write to, it could name any file of the
    // player's, which the download would overwrite.
    int fd = open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    CURL *curl = curl_easy_init();
    if (!curl) {
        close(fd);
        unlink(fileName.c_str());
        return 0;
    }
    std::string caFile;
    Sink file;
    int64_t stallSeconds;
    {
        std::lock_guard<std::mutex> held(http.lock);
        caFile = http.caFile;
        file.limit = http.largestBody;
        stallSeconds = http.stallSeconds;
    }
    file.fd = fd;
    setCommonOptions(curl, url, caFile, stallSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receiveIntoFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
    CURLcode result = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    // Only a successful answer is the file asked for: an error page saved under the archive's name is not.
    bool ok = result == CURLE_OK && code >= 200 && code < 300;
    if (close(fd) != 0)
        ok = false;
    if (!ok)
        unlink(fileName.c_str());
    return ok ? 1 : 0;
}

void http_use_ca_file(const std::string &pemFile)
{
    std::lock_guard<std::mutex> held(http.lock);
    http.caFile = pemFile;
}

void http_set_largest_body(int64_t bytes)
{
    std::lock_guard<std::mutex> held(http.lock);
    http.largestBody = bytes > 0 ? bytes : LARGEST_BODY;
}

void http_set_stall_limit(int64_t seconds)
{
    std::lock_guard<std::mutex> held(http.lock);
    http.stallSeconds = seconds > 0 ? seconds : STALL_SECONDS;
}
