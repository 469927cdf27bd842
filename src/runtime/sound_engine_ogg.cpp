// runtime/sound_engine_ogg.cpp — the Ogg Vorbis decoder: libvorbisfile reading a file image in memory.
#include "runtime/internal/sound_engine_decode.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The image as a file: reads never go past its end, seeks never leave it.
struct MemorySource {
    const uint8_t *data;
    int64_t length;
    int64_t position;
};

struct OggInstance {
    MemorySource source;
    OggVorbis_File file;
    int channels;
    int rate;
    int64_t frames;
};

constexpr int MAX_READ_PIECE = 4096;     // bytes asked of ov_read at a time
constexpr int MAX_FAILED_READS = 32;     // holes in a row without any sound before a read gives up

size_t memoryRead(void *out, size_t size, size_t count, void *datasource)
{
    auto *src = static_cast<MemorySource *>(datasource);
    if (size == 0 || src->position >= src->length)
        return 0;
    const size_t items = std::min(count, size_t(src->length - src->position) / size);
    std::memcpy(out, src->data + src->position, items * size);
    src->position += int64_t(items * size);
    return items;
}

int memorySeek(void *datasource, ogg_int64_t offset, int whence)
{
    auto *src = static_cast<MemorySource *>(datasource);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = src->position;
    else if (whence == SEEK_END)
        base = src->length;
    else if (whence != SEEK_SET)
        return -1;
    // offset comes from the stream's own data: keep the sum from overflowing before it is checked
    if (offset < -base || offset > src->length - base)
        return -1;
    src->position = base + offset;
    return 0;
}

long memoryTell(void *datasource)
{
    return long(static_cast<MemorySource *>(datasource)->position);
}

int memoryClose(void *datasource)
{
    static_cast<MemorySource *>(datasource)->position = 0;
    return 0;
}

void *oggOpen(const uint8_t *image, size_t length)
{
    auto *ogg = new (std::nothrow) OggInstance{};
    if (!ogg)
        return nullptr;
    ogg->source = MemorySource{image, int64_t(length), 0};
    const ov_callbacks callbacks{memoryRead, memorySeek, memoryClose, memoryTell};
    // On failure libvorbisfile has already released what it built; the instance is ours to free.
    if (ov_open_callbacks(&ogg->source, &ogg->file, nullptr, 0, callbacks) != 0) {
        delete ogg;
        return nullptr;
    }
    const vorbis_info *info = ov_info(&ogg->file, -1);
    ogg->channels = info ? info->channels : 0;
    ogg->rate = info ? int(info->rate) : 0;
    ogg->frames = ov_pcm_total(&ogg->file, -1);
    return ogg;
}

int64_t oggRead(void *instance, uint8_t *out, int64_t bytes, bool loop)
{
    auto *ogg = static_cast<OggInstance *>(instance);
    int64_t written = 0;
    int failures = 0;
    const int frameBytes = std::max(1, ogg->channels) * 2;
    while (written < bytes) {
        // whole frames only: libvorbisfile gives nothing for a request smaller than one
        const int piece = int(std::min<int64_t>(MAX_READ_PIECE, bytes - written) / frameBytes * frameBytes);
        if (piece == 0)
            break;
        int link = 0;
        const long got = ov_read(&ogg->file, reinterpret_cast<char *>(out + written), piece, 0, 2, 1, &link);
        if (got > 0) {
            written += got;
            failures = 0;
        } else if (got == 0) {
            if (!loop || ov_raw_seek(&ogg->file, 0) != 0)
                break;
            // an empty stream would loop forever: count a rewind that brings nothing as a failure
            if (++failures >= MAX_FAILED_READS)
                break;
        } else if (++failures >= MAX_FAILED_READS) {
            break;   // a damaged stream that gives nothing more; the rest stays silent
        }
    }
    return written;
}

void oggRewind(void *instance)
{
    ov_raw_seek(&static_cast<OggInstance *>(instance)->file, 0);
}

int oggChannels(void *instance)
{
    return static_cast<OggInstance *>(instance)->channels;
}

int64_t oggFrames(void *instance)
{
    return static_cast<OggInstance *>(instance)->frames;
}

int oggSampleRate(void *instance)
{
    return static_cast<OggInstance *>(instance)->rate;
}

void oggClose(void *instance)
{
    auto *ogg = static_cast<OggInstance *>(instance);
    ov_clear(&ogg->file);
    delete ogg;
}

const AudioDecoder oggDecoder{"Ogg Vorbis", oggOpen, oggRead, oggRewind, oggChannels, oggFrames, oggSampleRate,
                              oggClose};

} // namespace

const AudioDecoder &snd_ogg_decoder()
{
    return oggDecoder;
}
