// runtime/http_testing.h — lets tests trust a certificate authority of their own for HTTPS, in place of the
// system's (verification itself stays on), and lower the size at which an answer is refused and the time after
// which a silent transfer has stalled.
#pragma once

#include <cstdint>
#include <string>

void http_use_ca_file(const std::string &pemFile);   // "" goes back to the system's certificate authorities
void http_set_largest_body(int64_t bytes);          // a body or download larger than this fails; 0: the default
void http_set_stall_limit(int64_t seconds);         // a transfer silent this long fails; 0: the default (30 s)
