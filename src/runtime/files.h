// runtime/files.h — the few things the game asks of the file system.
#pragma once

#include <cstdint>
#include <string>

std::string homeFolder();                        // $HOME, or the user's entry in the password database
std::string userConfigFolder();                  // $XDG_CONFIG_HOME if absolute, else the home folder + "/.config"
bool folderExists(const std::string &path);      // the folder can be listed
bool createFolder(const std::string &path);      // one level; false when it cannot be made
bool createFolderWithParents(const std::string &path);   // with every missing folder above it; false on failure
std::string executableFolder();                  // folder of the running program, "" when unknown
std::string installedDataFolder();               // where an installed copy keeps its data, "" when unknown
bool fileExists(const std::string &path);
int64_t fileSize(const std::string &path);       // bytes, or -1 when there is no such file
std::string userName();                          // the log-on name ($LOGNAME, $USER, else the account's name), or ""
