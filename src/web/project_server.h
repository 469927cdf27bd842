// web/project_server.h — where the project's web server is.
#pragma once

#include <string>

// The server's base URL (scheme, host, optional port; no trailing slash): the environment variable CRV_SERVER_URL
// when it is set, else the one the game was built with. Empty: there is no server, and no request is made.
std::string web_server_url();
