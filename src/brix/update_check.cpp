// The check for a newer version at start-up: the player is asked, the update is downloaded and checked, and the
// updater beside the game takes over while the game ends.
#include "brix/update_check.h"

#include "brix/speech.h"
#include "brix/startup.h"
#include "runtime/clock.h"
#include "runtime/error_hook.h"
#include "runtime/http.h"
#include "runtime/update_package.h"
#include "runtime/window.h"
#include "structs/game_state.h"
#include "web/project_server.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The version check gives up quickly; the archive may take a while on a slow line.
constexpr int64_t CONNECT_TIMEOUT_MS = 3000;
constexpr int64_t TRANSFER_TIMEOUT_MS = 20000;
// The screen reader reads "Downloading update" before anything else comes (a download that fails at once brings its
// box right after the line).
constexpr int64_t READ_BEFORE_DOWNLOAD_MS = 300;
// How often the game's thread looks whether the download is over, while it keeps the desktop served.
constexpr int64_t DOWNLOAD_LOOK_MS = 10;

// Downloads the archive and its signature into the working folder and checks them (the archive must be the release
// of the version offered); a download that fails or does not check out is removed again.
bool downloadGenuineUpdate(const std::string &server, const std::string &latest)
{
    const std::string softs = server + "/softs/";
    if (downloadFile(softs + UPDATE_ARCHIVE_FILE, UPDATE_ARCHIVE_FILE) &&
        downloadFile(softs + UPDATE_SIGNATURE_FILE, UPDATE_SIGNATURE_FILE) &&
        update_package_genuine(UPDATE_ARCHIVE_FILE, UPDATE_SIGNATURE_FILE, latest, version))
        return true;
    std::remove(UPDATE_ARCHIVE_FILE);
    std::remove(UPDATE_SIGNATURE_FILE);
    return false;
}

// The download runs beside the game's thread, which waits on the desktop meanwhile: the screen reader's questions
// are answered and the window is drawn while a slow line brings the archive in (a download on the game's thread
// held the whole window still for up to twenty seconds).
bool downloadWhileTheDesktopIsServed(const std::string &server, const std::string &latest)
{
    std::atomic<bool> done{false};
    bool genuine = false;
    std::thread download([&] {
        ErrorHookThreadStack faultStack;
        setHttpTimeouts(CONNECT_TIMEOUT_MS, TRANSFER_TIMEOUT_MS);   // the timeouts are the calling thread's
        genuine = downloadGenuineUpdate(server, latest);
        done = true;
    });
    while (!done)
        sleepMs(DOWNLOAD_LOOK_MS);
    download.join();
    return genuine;
}

void offerUpdate(const std::string &server, const std::string &latest)
{
    const std::string news = "There is a new version of CRV available, " + latest + ".";
    if (!update_package_self_updating()) {
        messageBox("Alert", news + " This copy of CRV is updated by the system, not by the game: install the new "
                   "version the way you installed this one.", MB_OK_ONLY);
        return;
    }
    if (messageBox("Alert", news + " Would you like to download it now?", MB_YES_NO) != MB_ANSWER_YES)
        return;
    speak("Downloading update");
    sleepMs(READ_BEFORE_DOWNLOAD_MS);
    if (downloadWhileTheDesktopIsServed(server, latest) && update_package_start_updater())
        endProgram();   // nothing is loaded or changed yet; the updater waits for the game to end
    messageBox("Download error", std::string("There was an error downloading ") + UPDATE_ARCHIVE_FILE + ".",
               MB_OK_ONLY);
}

// An update the player accepted last time and the updater refused: the updater left the reason in the working
// folder before it started the game again. The player hears it once, and the note goes.
void reportRefusedUpdate()
{
    std::ifstream note(UPDATE_REFUSAL_FILE, std::ios::binary);
    if (!note)
        return;
    std::string why(400, '\0');
    note.read(why.data(), std::streamsize(why.size()));
    why.resize(size_t(note.gcount()));
    note.close();
    std::remove(UPDATE_REFUSAL_FILE);
    // One line of words: what an updater writes; anything else in the file is left out.
    why = why.substr(0, why.find_first_of("\r\n"));
    for (char &c : why)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (why.size() > 300)
        why = why.substr(0, 300) + "...";
    messageBox("Update error", "The update could not be installed; the game is as it was" +
                                   (why.empty() ? std::string(".") : ": " + why + "."),
               MB_OK_ONLY | MB_ERROR_ICON);
}

// What a version file holds is one short line of text; the question reads it out to the player.
bool looksLikeAVersion(const std::string &text)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

std::string versionInFile(std::string text)
{
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

void checkForUpdate(int64_t quiet)
{
    reportRefusedUpdate();
    const std::string server = web_server_url();
    if (server.empty())
        return;
    setHttpTimeouts(CONNECT_TIMEOUT_MS, TRANSFER_TIMEOUT_MS);
    int64_t request = httpRequest(HTTP_GET, server + "/projects/CRVversion.txt", "");
    if (httpInfo(request, HTTP_INFO_STATUS) == "200") {
        const std::string latest = versionInFile(httpInfo(request, HTTP_INFO_BODY));
        // A page or a file that is no version file (too long to read out, or not text) counts as no answer.
        if (looksLikeAVersion(latest)) {
            if (latest != version)
                offerUpdate(server, latest);
            else if (quiet == 0)
                messageBox("Alert", "No update available.", MB_OK_ONLY);
        }
    }
    finishHttp(request);
}
