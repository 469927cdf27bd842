// The settings file on disk: read whole, changed in memory, saved all or nothing.
#include "runtime/preferences.h"

#include "runtime/error_hook.h"
#include "runtime/preferences_testing.h"
#include "runtime/internal/preferences_text.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A settings file larger than this is not a settings file the game wrote: it is left alone (read as empty and
// never overwritten) rather than read whole into memory.
constexpr off_t LARGEST_FILE = 16 * 1024 * 1024;

struct PreferenceState {
    bool current = false;    // a file is open (between open or create and close)
    std::string path;
    bool readOnly = false;   // exists but cannot be read or written: changes are dropped
    bool changed = false;
    std::vector<PreferenceLine> lines;
    PreferenceSaveStep failAt = PREF_SAVE_OK;
    bool filesReadOnly = false;   // tests: opening for writing fails as on a read-only file
    unsigned tempCounter = 0;   // used by one save at a time: a background save is waited for before any other
};
PreferenceState prefs;

// A save that goes on in the background while the game plays on: flushing a file to a slow disk can take longer
// than a frame. One at a time; every other call of this service waits for it to end first, so the next reader
// always finds it on the disk. Never destroyed: the process may end while the writer still holds it.
struct BackgroundSave {
    std::mutex lock;
    std::condition_variable ended;
    bool running = false;
    bool lastOk = true;
};
BackgroundSave &background = *new BackgroundSave;

// Tests: a slow disk that holds every save up before its rename until released (or for holdMs at most).
struct SaveHold {
    std::mutex lock;
    std::condition_variable released;
    bool holding = false;
    int holdMs = 0;
};
SaveHold &hold = *new SaveHold;

void waitWhileHeld()
{
    std::unique_lock<std::mutex> held(hold.lock);
    if (hold.holding)
        hold.released.wait_for(held, std::chrono::milliseconds(hold.holdMs), [] { return !hold.holding; });
}

bool waitForBackgroundSave()
{
    std::unique_lock<std::mutex> held(background.lock);
    background.ended.wait(held, [] { return !background.running; });
    return background.lastOk;
}

bool readWhole(int fd, std::string &out)
{
    char buf[65536];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.size() + size_t(n) > size_t(LARGEST_FILE))
            return false;
        out.append(buf, size_t(n));
    }
}

bool writeWhole(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A settings file that is a link to another file is saved where the link points, so the link stays.
std::string saveTarget(const std::string &path)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A save cut short by a crash or a power cut leaves its new file beside the old one, named
// "crv.ini.saving-PID-N" after the process that wrote it. Each save first removes those whose process no longer
// runs, and those of its own process: this process runs one save at a time, so none of its own is still on its way.
void removeStaleTemporaries(const std::string &target)
{
    size_t slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".saving-";
    DIR *folder = opendir(folderOf(target).c_str());
    if (!folder)
        return;
    while (dirent *entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The rest must be PID-N, both whole numbers, the PID a sensible one.
        size_t dash = name.find('-', prefix.size());
        std::string pidText = name.substr(prefix.size(), dash == std::string::npos ? 0 : dash - prefix.size());
        std::string counterText = dash == std::string::npos ? "" : name.substr(dash + 1);
        auto allDigits = [](const std::string &text) {
            return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
        };
        if (!allDigits(pidText) || pidText.size() > 9 || !allDigits(counterText))
            continue;
        pid_t pid = pid_t(std::atol(pidText.c_str()));
        if (pid <= 0)
            continue;
        if (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH))
            unlinkat(dirfd(folder), name.c_str(), 0);
    }
    closedir(folder);
}

// Writes text to a new file beside path, flushes it to the disk and puts it in path's place in one step, so that
// path holds either the old text or the new one whatever happens, a crash or a full disk included.
bool saveReplacing(const std::string &path, const std::string &text, PreferenceSaveStep failAt)
{
    const std::string target = saveTarget(path);
    struct stat old{};
    const bool hadOld = stat(target.c_str(), &old) == 0;

    removeStaleTemporaries(target);

    std::string temp;
    int fd = -1;
    if (failAt != PREF_SAVE_FAIL_CREATE) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = target + ".saving-" + std::to_string(getpid()) + "-" + std::to_string(prefs.tempCounter++);
            fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return false;

    if (hadOld)
        fchmod(fd, old.st_mode & 07777);   // the player's own permissions survive the save
    bool ok;
    if (failAt == PREF_SAVE_FAIL_WRITE) {
        writeWhole(fd, text.data(), text.size() / 2);   // the disk fills up half-way
        ok = false;
    } else {
        ok = writeWhole(fd, text.data(), text.size());
    }
    ok = ok && failAt != PREF_SAVE_FAIL_SYNC && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    waitWhileHeld();
    ok = ok && failAt != PREF_SAVE_FAIL_RENAME && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }

    // The new name must reach the disk too, or a crash could bring the old file back.
    int dir = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void forgetFile()
{
    prefs.current = false;
    prefs.path.clear();
    prefs.lines.clear();
    prefs.changed = false;
    prefs.readOnly = false;
}

void startFile(const std::string &path)
{
    closePreferences();
    prefs.current = true;
    prefs.path = path;
    prefs.readOnly = false;
    prefs.changed = false;
    prefs.lines.clear();
}

} // namespace

void createPreferences(const std::string &path)
{
    startFile(path);
    prefs.changed = true;
}

bool openPreferences(const std::string &path)
{
    startFile(path);

    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && prefs.filesReadOnly) {
        close(fd);
        fd = -1;
        errno = EACCES;
    }
    if (fd < 0 && errno == ENOENT)
        return false;   // no file yet: a change creates it
    if (fd < 0) {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        prefs.readOnly = true;
    }
    if (fd < 0)
        return false;

    // Anything but a plain file of a sensible size, or one that cannot be read, is left as it is.
    struct stat st{};
    std::string bytes;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= LARGEST_FILE && readWhole(fd, bytes);
    close(fd);
    if (!ok) {
        prefs.readOnly = true;
        return false;
    }
    prefs.lines = preferences_parse(bytes);
    return true;
}

int64_t readPreferenceInt(const std::string &key, int64_t defaultValue)
{
    if (!prefs.current)
        return defaultValue;
    int64_t found = preferences_find(prefs.lines, key);
    if (found < 0)
        return defaultValue;
    return preferences_parse_int(prefs.lines[size_t(found)].value);
}

void writePreferenceInt(const std::string &key, int64_t value)
{
    if (!prefs.current)
        return;
    preferences_set(prefs.lines, key, std::to_string(value));
    prefs.changed = true;
}

bool closePreferences()
{
    waitForBackgroundSave();
    if (!prefs.current)
        return true;
    bool ok = true;
    if (prefs.changed)
        ok = !prefs.readOnly && saveReplacing(prefs.path, preferences_format(prefs.lines), prefs.failAt);
    forgetFile();
    return ok;
}

void closePreferencesInBackground()
{
    waitForBackgroundSave();
    if (!prefs.current)
        return;
    if (!prefs.changed || prefs.readOnly) {
        std::lock_guard<std::mutex> held(background.lock);
        background.lastOk = !prefs.changed;
        forgetFile();
        return;
    }
    std::string path = prefs.path, text = preferences_format(prefs.lines);
    PreferenceSaveStep failAt = prefs.failAt;
    forgetFile();
    {
        std::lock_guard<std::mutex> held(background.lock);
        background.running = true;
    }
    auto save = [path, text, failAt] {
        bool ok = saveReplacing(path, text, failAt);
        std::lock_guard<std::mutex> held(background.lock);
        background.running = false;
        background.lastOk = ok;
        background.ended.notify_all();
    };
    try {
        std::thread([save] {
            ErrorHookThreadStack faultStack;
            save();
        }).detach();
    } catch (const std::system_error &) {
        save();   // no thread to be had: save here and now
    }
}

bool preferences_wait()
{
    return waitForBackgroundSave();
}

void preferences_fail_saves_at(PreferenceSaveStep step)
{
    prefs.failAt = step;
}

void preferences_hold_saves(int timeoutMs)
{
    std::lock_guard<std::mutex> held(hold.lock);
    hold.holding = true;
    hold.holdMs = timeoutMs;
}

void preferences_release_saves()
{
    std::lock_guard<std::mutex> held(hold.lock);
    hold.holding = false;
    hold.released.notify_all();
}

void preferences_files_read_only(bool readOnly)
{
    prefs.filesReadOnly = readOnly;
}
