// Any bytes as an Ogg Vorbis entry of the sound data file, loaded the way the game loads its sounds: the bytes are
// packed (stored raw, or BriefLZ-compressed when the first byte is odd), the pack is opened through its /proc path,
// and the game's loader unpacks the entry by name and hands it to the sound engine's decoder on OpenAL's silent
// device. A sound it accepts must exist, play, stop and free; a damaged one must give no sound, never a crash or
// a read outside the data (the address sanitizer watches).
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "sound/sound_bank.h"
#include "packtool/pack_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_ogg: %s\n", what);
        std::abort();
    }
}

int memoryFile()
{
    static int fd = memfd_create("fuzz_ogg", MFD_CLOEXEC);
    check(fd >= 0, "memfd_create failed");
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("ALSOFT_DRIVERS", "null", 1);   // no sound card needed: the engine mixes into nothing
    pack_register_codec();
    snd_register_ogg_decoder();
    snd_prepare();
    check(snd_init() != 0, "the sound engine did not start on the silent device");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;   // an empty entry is refused before the decoder, with a message box
    PackWriteOptions options;
    options.alwaysCompress = (data[0] & 1) != 0;
    options.blockSize = 4096;
    std::vector<uint8_t> pack = {'2', 'z', 'l', 'p'};
    std::string error;
    check(pack_encode_entry("sound.ogg", data, size, options, pack, &error), "entry not packed");

    const int fd = memoryFile();
    check(ftruncate(fd, 0) == 0, "ftruncate failed");
    check(pwrite(fd, pack.data(), pack.size(), 0) == ssize_t(pack.size()), "pwrite failed");
    check(pack_open(0, "/proc/self/fd/" + std::to_string(fd)) == 1, "pack not opened");

    const int64_t sound = sound_load_packed("sound.ogg");
    if (sound != 0) {
        check(snd_exists(sound), "the handle names no sound");
        snd_set_pan(sound, -50);
        snd_play(sound, 0);
        check(snd_status(sound) != 3, "a live sound has no status");
        snd_stop(sound);
        snd_free(sound);
        check(!snd_exists(sound), "a freed sound lives on");
    }
    pack_close(0);
    return 0;
}
