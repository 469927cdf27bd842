// The sound data file: opened at start-up, every game sound unpacked from it by name.
#include "sound/sound_bank.h"

#include "runtime/files.h"
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "runtime/window.h"

#include <new>
#include <vector>

// No sound of the game comes near this; a larger size in the directory can only be damage.
constexpr int64_t LARGEST_SOUND_FILE = int64_t(1) << 30;

// The data is looked for in the working folder first, then beside the program (a build, or a release folder), then
// in the data folder of an installation (the program in bin/, the data in share/corvanta/). A sound set of the
// player's own in the folder they start the game from wins over the installed one.
void sound_open_data(const std::string &path)
{
    if (pack_open(0, path))
        return;
    if (path.find('/') == std::string::npos) {
        for (const std::string &folder : {executableFolder(), installedDataFolder()})
            if (!folder.empty() && pack_open(0, folder + "/" + path))
                return;
    }
    messageBox("Error", "Some required data files are missing. The program may function incorrectly.", MB_OK_ONLY);
}

int64_t sound_load_packed(const std::string &name)
{
    // The first entry of a name is the one unpacked, so its size is the one that counts (a sound set patched by
    // appending may hold a name twice).
    int64_t size = 0;
    if (pack_examine(0)) {
        while (pack_next_entry(0)) {
            if (pack_entry_name(0) == name) {
                size = pack_entry_size(0, PACK_SIZE_UNPACKED);
                break;
            }
        }
    }
    if (size <= 0 || size > LARGEST_SOUND_FILE) {
        messageBox("Error", "file " + name + " is corrupted.", MB_OK_ONLY);
        return 0;
    }
    std::vector<unsigned char> data;
    try {
        data.assign(size_t(size), 0);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // A damaged entry makes no sound at all rather than half of one; playing it then reports it.
    if (pack_unpack_to_memory(0, data.data(), size, name) != size)
        return 0;
    return snd_create_from_memory(-1, data.data(), size, 1);
}
