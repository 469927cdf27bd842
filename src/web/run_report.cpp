// Reporting the run to the project server, which answers with the number of runs it has counted so far.
#include "web/run_report.h"

#include "progtools/parse_integer.h"
#include "runtime/files.h"
#include "runtime/http.h"
#include "structs/game_state.h"
#include "web/project_server.h"

namespace {

// The developers' own runs are not counted.
const char *const DEVELOPER_ACCOUNTS[] = {"tovik", "alde"};

std::string lowerCase(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// A form field as it travels: letters, digits and "-._~" as they are, every other byte as %XX, so that a name
// with "&", "=", "+" or "%" in it stays one field and arrives unchanged.
std::string formField(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The server's answer, whatever it is, read as a number: nothing or no number reads as 0.
void takeRunCount(int64_t request)
{
    std::string reply = httpInfo(request, HTTP_INFO_BODY);
    finishHttp(request);
    runs = parseInteger(reply);
}

} // namespace

void reportRun(const std::string &product, const std::string &versionText)
{
    const std::string name = lowerCase(userName());
    for (const char *developer : DEVELOPER_ACCOUNTS)
        if (name == developer) {
            fetchRunCount(product);
            return;
        }
    postRunReport(product, versionText);
}

void postRunReport(const std::string &product, const std::string &versionText)
{
    const std::string server = web_server_url();
    if (server.empty())
        return;
    const std::string body = "product=" + formField(product) + "&version=" + formField(versionText) +
                             "&username=" + formField(userName());
    takeRunCount(httpRequest(HTTP_POST, server + "/projects/run.php", body));
}

void fetchRunCount(const std::string &product)
{
    const std::string server = web_server_url();
    if (server.empty())
        return;
    takeRunCount(httpRequest(HTTP_GET, server + "/projects/" + product + "runs.txt", ""));
}
