// Folders and files: the home and configuration folders, the program's own folder and its installed data, sizes.
#include "runtime/files.h"

#include "runtime/files_testing.h"

#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FilesState {
    std::string programFolder;   // tests; "" for the running program's own folder
};
FilesState files;

} // namespace

std::string homeFolder()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "";
}

std::string userConfigFolder()
{
    // A relative path is not a place for settings (it would depend on the folder the game is started from).
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    return homeFolder() + "/.config";
}

bool folderExists(const std::string &path)
{
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

bool createFolder(const std::string &path)
{
    return mkdir(path.c_str(), 0755) == 0;
}

bool createFolderWithParents(const std::string &path)
{
    if (path.empty())
        return false;
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string parent = path.substr(0, slash);
        if (!folderExists(parent) && !createFolder(parent))
            return false;
    }
    return folderExists(path) || createFolder(path);
}

std::string executableFolder()
{
    if (!files.programFolder.empty())
        return files.programFolder;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// An installation keeps the program in <prefix>/bin and its data in <prefix>/share/corvanta (the build's install
// layout gives the way from one to the other). The way is relative, so an installation moved to another prefix
// still finds its data.
std::string installedDataFolder()
{
    std::string folder = executableFolder();
    return folder.empty() ? "" : folder + "/" + CRV_DATA_FROM_PROGRAM;
}

void files_use_program_folder(const std::string &folder)
{
    files.programFolder = folder;
}

bool fileExists(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t fileSize(const std::string &path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

// The name the user logged on with, as the session tells it (as most programs read it), else the account's name.
std::string userName()
{
    for (const char *variable : {"LOGNAME", "USER"})
        if (const char *name = std::getenv(variable); name && *name)
            return std::string(name).substr(0, 1024);
    passwd entry{};
    passwd *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name).substr(0, 1024);
    return "";
}
