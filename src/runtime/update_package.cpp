// The game's side of an update: the installation, the archive's checks and the start of the updater.
#include "runtime/update_package.h"

#include "runtime/files.h"
#include "runtime/update_package_testing.h"
#include "updater/update_archive.h"
#include "updater/update_install.h"

#include <unistd.h>

namespace {

struct UpdatePackageState {
    std::string publicKey = CRV_UPDATE_PUBLIC_KEY;   // the build setting
    std::string installation;                        // tests; "" for the program's own folder
};
UpdatePackageState updates;

std::string installationFolder()
{
    return updates.installation.empty() ? executableFolder() : updates.installation;
}

} // namespace

bool update_package_self_updating()
{
    std::string why;
    return update_installation_replaceable(installationFolder(), why);
}

bool update_package_genuine(const std::string &archive, const std::string &signature, const std::string &offered,
                            const std::string &running)
{
    UpdateArchive checked;
    std::string why, released;
    return update_archive_load(archive, signature, updates.publicKey, checked, why) &&
           update_archive_version(checked, released, why) && released == offered &&
           update_version_later(released, running);
}

bool update_package_start_updater()
{
    // The updater waits for this process to end before it replaces the installation.
    return update_start_program(installationFolder() + "/" + UPDATER_PROGRAM,
                                {std::string(GAME_PID_VARIABLE) + "=" + std::to_string(getpid())});
}

void update_package_use_public_key(const std::string &publicKeyHex)
{
    updates.publicKey = publicKeyHex;
}

void update_package_use_installation(const std::string &folder)
{
    updates.installation = folder;
}
