// runtime/http.h — talks to web servers: fetching a small text into memory, posting a form, downloading a file.
//
// Every call is one whole transfer that blocks the calling thread until it ends (the game calls them from the main
// thread, so its window does not answer meanwhile). Redirects are followed, the peer's TLS certificate is always
// verified against the system's certificate authorities, and every request carries the same browser-like user
// agent. A failed transfer (no network, a name that does not resolve, a refused certificate, a timeout) still
// yields a request: its status reads "0" and its body is empty.
//
// A request is a number (never 0) owned by the caller from httpRequest until finishHttp. The timeouts belong to the
// calling thread; requests on different threads do not share anything.
#pragma once

#include <cstdint>
#include <string>

enum : int64_t { HTTP_GET = 0, HTTP_POST = 1, HTTP_PUT = 2, HTTP_PATCH = 3, HTTP_DELETE = 4 };   // methods
enum : int64_t {
    HTTP_INFO_STATUS = 0,   // the HTTP status code in decimal, "0" when no response came
    HTTP_INFO_BODY = 1,     // the response body as text, up to its first zero byte
    HTTP_INFO_ERROR = 2,    // why the transfer failed, empty when it did not
    HTTP_INFO_HEADERS = 3,  // the raw response headers
};

// The calling thread's timeouts for every request it starts from now on; -1 for either gives its default
// (30000 ms to connect; 0, no limit, for the whole transfer).
void setHttpTimeouts(int64_t connectMs, int64_t totalMs);
// Performs the request (data, when not empty, is sent as the body of a form post); 0 only without a URL.
int64_t httpRequest(int64_t method, const std::string &url, const std::string &data);
std::string httpInfo(int64_t request, int64_t what);   // one part of the answer (HTTP_INFO_*); "" for no request
int64_t finishHttp(int64_t request);   // releases the request; 1 when it had finished successfully, else 0
// Saves what the URL answers into the file (replaced); 1 on success. A file that cannot be created fails at once,
// without contacting the server; an HTTP error status (400 and above) or a broken transfer deletes the file.
int64_t downloadFile(const std::string &url, const std::string &fileName);
