// Replacing the game's installation with a checked update archive, and the updater program's steps around it.
#include "updater/update_install.h"

#include "updater/release_layout.h"
#include "updater/update_archive.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <iostream>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int64_t GAME_POLL_MS = 20;

std::string parentOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPart(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

int removeOne(const char *path, const struct stat *, int, FTW *)
{
    return remove(path);
}

bool removeTree(const std::string &path)
{
    return nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// A new, empty folder beside the installation: ".NAME.what-XXXXXX".
std::string makeSibling(const std::string &installation, const char *what)
{
    std::string pattern = parentOf(installation) + "/." + lastPart(installation) + "." + what + "-XXXXXX";
    char *made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

bool makeFolders(const std::string &root, const std::string &relative)
{
    for (size_t slash = 0; slash != std::string::npos;) {
        slash = relative.find('/', slash + 1);
        std::string path = root + "/" + relative.substr(0, slash);
        struct stat st{};
        if (mkdir(path.c_str(), 0755) != 0 && !(errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            return false;
    }
    return true;
}

bool writeNewFile(const std::string &path, const std::string &contents, bool executable)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, executable ? 0755 : 0644);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, executable ? 0755 : 0644) == 0;   // whatever the umask says: the release's own modes
    for (size_t done = 0; ok && done < contents.size();) {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? size_t(n) : 0;
    }
    ok = fsync(fd) == 0 && ok;
    return close(fd) == 0 && ok;
}

void syncFolder(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool unpackInto(const UpdateArchive &archive, const std::string &folder, std::string &why)
{
    for (const UpdateEntry &e : archive.entries) {
        if (e.folder) {
            if (!makeFolders(folder, e.name)) {
                why = "the folder " + e.name + " cannot be made: " + std::strerror(errno);
                return false;
            }
            continue;
        }
        std::string contents;
        if (!update_archive_unpack_entry(archive, e, &contents, why))
            return false;
        size_t slash = e.name.rfind('/');
        if ((slash != std::string::npos && !makeFolders(folder, e.name.substr(0, slash))) ||
            !writeNewFile(folder + "/" + e.name, contents, e.executable)) {
            why = "the file " + e.name + " cannot be written: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// The new folder takes the installation's place in one step (both names stay valid throughout); where the file
// system cannot swap, the installation is moved aside first and moved back when the new folder cannot follow.
// Afterwards oldFolder names the old installation.
bool swapIn(const std::string &newFolder, const std::string &installation, std::string &oldFolder, std::string &why)
{
    if (renameat2(AT_FDCWD, newFolder.c_str(), AT_FDCWD, installation.c_str(), RENAME_EXCHANGE) == 0) {
        oldFolder = newFolder;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        why = std::string("the new installation cannot take the old one's place: ") + std::strerror(errno);
        return false;
    }
    oldFolder = makeSibling(installation, "old");
    if (oldFolder.empty() || rename(installation.c_str(), oldFolder.c_str()) != 0) {
        why = std::string("the old installation cannot be moved aside: ") + std::strerror(errno);
        if (!oldFolder.empty())
            rmdir(oldFolder.c_str());
        return false;
    }
    if (rename(newFolder.c_str(), installation.c_str()) != 0) {
        why = std::string("the new installation cannot take the old one's place: ") + std::strerror(errno);
        rename(oldFolder.c_str(), installation.c_str());
        return false;
    }
    return true;
}

// An update only ever moves forward: the archive's release must be later than the installed one, whose version
// file is in the installation (every release has one). A genuinely signed older release is refused all the same.
bool laterThanInstalled(const UpdateArchive &archive, const std::string &installation, std::string &why)
{
    std::string offered, installed;
    if (!update_archive_version(archive, offered, why))
        return false;
    if (!update_version_in_file(installation + "/" + RELEASE_VERSION_FILE, installed)) {
        why = std::string("the installed version is unknown (the installation's ") + RELEASE_VERSION_FILE +
              " cannot be read)";
        return false;
    }
    if (!update_version_later(offered, installed)) {
        why = "the archive holds version " + offered + ", which is not later than the installed version " + installed;
        return false;
    }
    return true;
}

// The game's process id as the game writes it: decimal digits only, a process that can be the game (not init).
bool gamePidIn(const char *text, pid_t &pid)
{
    if (!text || !*text || std::strlen(text) > 10)
        return false;
    long long value = 0;
    for (const char *c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
    }
    if (value <= 1 || value > INT_MAX)
        return false;
    pid = pid_t(value);
    return true;
}

// The process runs: it exists and has not ended. One that has ended stays listed (a zombie) until its parent
// collects it; a game whose launcher is slow to do that has ended all the same.
bool stillRunning(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return kill(pid, 0) == 0 || errno != ESRCH;   // gone meanwhile, or /proc cannot tell
    // "pid (name) state ...": the name may hold anything, even ") ".
    size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size())
        return true;
    const char state = line[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

// The reason the update was not installed, for the game to tell the player when it starts again (nobody reads this
// program's error output). The working folder may be one that others can write to: a link planted in the note's
// place is replaced, never followed (the note is made as a new file, then renamed over whatever has its name).
void leaveReason(const std::string &note, const std::string &why)
{
    const std::string part = note + ".part";
    unlink(part.c_str());
    if (!writeNewFile(part, why + "\n", false) || std::rename(part.c_str(), note.c_str()) != 0) {
        unlink(part.c_str());
        std::cerr << "crv-updater: the reason could not be left for the game in " << note << ".\n";
    }
}

} // namespace

bool update_installation_replaceable(const std::string &given, std::string &why)
{
    const std::string folder = withoutTrailingSlashes(given);
    struct stat st{};
    if (folder.empty() || folder == "/" || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "the game's folder is unknown";
        return false;
    }
    const std::string marker = folder + "/" + INSTALLATION_MARKER;
    if (lstat(marker.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "this copy of the game is not an installation that updates itself (it has no " +
              std::string(INSTALLATION_MARKER) + ")";
        return false;
    }
    // Permissions alone do not tell (the administrator may write anywhere, a file system may be read-only):
    // the folder can be replaced when a folder can be made beside it and a file inside it.
    const std::string beside = makeSibling(folder, "probe");
    const std::string inside = folder + "/.crv-updater-probe-" + std::to_string(getpid());
    int fd = beside.empty() ? -1 : open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (!beside.empty())
        rmdir(beside.c_str());
    if (fd >= 0) {
        close(fd);
        unlink(inside.c_str());
    }
    if (fd < 0) {
        why = "this installation is updated by the system: its folder cannot be replaced by this user";
        return false;
    }
    return true;
}

bool update_install(const UpdatePlan &plan, std::string &why)
{
    const std::string installation = withoutTrailingSlashes(plan.installation);
    UpdateArchive archive;
    if (!update_archive_load(plan.archive, plan.signature, plan.publicKeyHex, archive, why))
        return false;
    if (!update_installation_replaceable(installation, why))
        return false;
    if (!laterThanInstalled(archive, installation, why))
        return false;
    struct stat st{};
    stat(installation.c_str(), &st);
    const std::string newFolder = makeSibling(installation, "new");
    if (newFolder.empty()) {
        why = std::string("no folder can be made beside the installation: ") + std::strerror(errno);
        return false;
    }
    chmod(newFolder.c_str(), st.st_mode & 07777);
    std::string oldFolder;
    if (!unpackInto(archive, newFolder, why) || (syncFolder(newFolder), !swapIn(newFolder, installation, oldFolder, why))) {
        removeTree(newFolder);
        return false;
    }
    syncFolder(parentOf(installation));
    if (!removeTree(oldFolder))
        std::cerr << "crv-updater: the old installation is left in " << oldFolder << "\n";
    return true;
}

bool update_wait_for_game(pid_t game, int64_t timeoutMs)
{
    // The game starts the updater itself, so while the game runs it is this process's parent; when it ends, this
    // process is handed to another one (init, or a session manager that takes in orphans). Which parent it has
    // says nothing once the game has gone, so a game that is not the parent is looked up by its id: the game may
    // have ended before this process first looked.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (game > 1 && (getppid() == game || stillRunning(game))) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(GAME_POLL_MS));
    }
    return true;
}

bool update_start_program(const std::string &program, const std::vector<std::string> &environment)
{
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // Its own session (it outlives whoever started it), default signal handling, and none of our open files.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string name = program;
    char *argv[] = {name.data(), nullptr};
    std::vector<std::string> entries = environment;
    std::vector<char *> envp;
    for (std::string &entry : entries)
        envp.push_back(entry.data());
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        auto replaced = [&](const std::string &own) {
            const size_t prefix = own.find('=') + 1;   // the name with its "="
            return prefix > 0 && entry.substr(0, prefix) == std::string_view(own).substr(0, prefix);
        };
        if (std::none_of(entries.begin(), entries.end(), replaced))
            envp.push_back(*e);
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    int result = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    errno = result;
    return result == 0;
}

std::string update_own_folder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    return parentOf(std::string(buf, size_t(n)));
}

int updater_run(const std::string &publicKeyHex, int argc, char **, int64_t gameEndWaitMs)
{
    if (argc > 1) {
        std::cerr << "crv-updater takes no arguments: the game starts it in the folder of a downloaded update.\n";
        return 2;
    }
    // Only the game starts the updater, and it always says which process it is: without that, the updater could
    // only guess (its parent may already be whoever took it in after the game ended) and wait for the wrong one.
    pid_t game = 0;
    if (!gamePidIn(std::getenv(GAME_PID_VARIABLE), game) || game == getpid()) {
        std::cerr << "crv-updater: the game's process id (" << GAME_PID_VARIABLE << ") is missing or not one; only "
                  << "the game starts the updater. Nothing was changed.\n";
        return 2;
    }
    unsetenv(GAME_PID_VARIABLE);   // not handed on to the game started again
    const std::string installation = update_own_folder();
    char cwd[PATH_MAX];
    if (installation.empty() || !getcwd(cwd, sizeof cwd)) {
        std::cerr << "crv-updater: the installation or the working folder is unknown; nothing was changed.\n";
        return 1;
    }
    const std::string folder = cwd;
    const std::string refusal = folder + "/" + UPDATE_REFUSAL_FILE;
    if (!update_wait_for_game(game, gameEndWaitMs)) {
        // The game still runs, so it is not started again; started next time, it tells the player.
        std::cerr << "crv-updater: the game did not end; nothing was changed.\n";
        leaveReason(refusal, "the game did not end in time, so nothing was replaced");
        return 1;
    }
    UpdatePlan plan{installation, folder + "/" + UPDATE_ARCHIVE_FILE, folder + "/" + UPDATE_SIGNATURE_FILE,
                    publicKeyHex};
    std::string why;
    bool installed = update_install(plan, why);
    if (installed) {
        unlink(plan.archive.c_str());
        unlink(plan.signature.c_str());
        unlink(refusal.c_str());
        std::cerr << "crv-updater: the game is updated.\n";
    } else {
        std::cerr << "crv-updater: the update was refused and the installation is unchanged: " << why << ".\n";
        leaveReason(refusal, why);
    }
    // The working folder by its name again: when it was the installation, the name now leads to the new one.
    if (chdir(cwd) != 0 && chdir(installation.c_str()) != 0)
        std::cerr << "crv-updater: the working folder is gone.\n";
    if (!update_start_program(installation + "/" + GAME_PROGRAM))
        std::cerr << "crv-updater: the game cannot be started again: " << std::strerror(errno) << ".\n";
    return installed ? 0 : 1;
}
