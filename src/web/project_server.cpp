// Where the project's web server is: built in, or named by the environment when the game starts.
#include "web/project_server.h"

#include <cstdlib>

std::string web_server_url()
{
    const char *fromEnvironment = std::getenv("CRV_SERVER_URL");
    std::string url = fromEnvironment ? fromEnvironment : CRV_SERVER_URL;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}
