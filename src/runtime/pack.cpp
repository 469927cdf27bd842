// The pack reader: a directory read once and checked against the file, entries unpacked into the caller's buffer.
#include "runtime/pack.h"

#include "runtime/internal/brieflz.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A codec turns an entry's stored bytes into its unpacked bytes when the two sizes differ (equal sizes mean the
// entry is stored as it is). Returns the unpacked size or -1.
struct PackCodec {
    int64_t id;
    int64_t (*unpack)(const uint8_t *stored, size_t storedSize, uint8_t *out, size_t outSize, uint64_t unpackedSize);
};

// The stream states its own total; it must be the entry's unpacked size, and is checked before anything is decoded.
int64_t unpackBriefLz(const uint8_t *stored, size_t storedSize, uint8_t *out, size_t outSize, uint64_t unpackedSize)
{
    uint64_t total = 0;
    if (!brieflz_stream_header(stored, storedSize, &total, nullptr) || total != unpackedSize)
        return -1;
    return brieflz_decode_stream(stored, storedSize, out, outSize);
}

struct PackEntry {
    uint64_t unpackedSize;
    uint64_t storedSize;
    uint64_t dataOffset;   // from the start of the file
    std::string name;      // UTF-8, as stored
};

struct Pack {
    int fd = -1;
    int version = 0;                   // 1 or 2, from the magic
    PackCodec codec{};                 // chosen when the pack was opened
    bool examined = false;             // the directory is read once, at the first examination
    std::vector<PackEntry> directory;
    int64_t cursor = -1;               // -1 before the first entry, directory.size() past the end

    ~Pack()
    {
        if (fd >= 0)
            close(fd);
    }
};

struct PackRegistry {
    std::mutex lock;
    std::vector<PackCodec> codecs;
    std::map<int64_t, std::unique_ptr<Pack>> packs;
    int64_t nextHandle = PACK_HANDLE_BASE;
};
PackRegistry reg;

constexpr size_t HEADER_V1 = 24;
constexpr size_t HEADER_V2 = 18;

uint64_t le64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Reads up to size bytes at offset; returns how many came back (fewer only at the end of the file or on an error).
size_t readAt(int fd, uint64_t offset, void *into, size_t size)
{
    size_t done = 0;
    while (done < size) {
        if (offset + done > uint64_t(INT64_MAX))
            break;
        const size_t chunk = size - done < (size_t(1) << 30) ? size - done : (size_t(1) << 30);
        const ssize_t n = pread(fd, static_cast<uint8_t *>(into) + done, chunk, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

uint64_t fileSizeOf(int fd)
{
    struct stat st{};
    if (fstat(fd, &st) != 0 || st.st_size < 0)
        return 0;
    return uint64_t(st.st_size);
}

Pack *findPack(int64_t pack)
{
    auto it = reg.packs.find(pack);
    return it == reg.packs.end() ? nullptr : it->second.get();
}

// Walks the entry headers from offset 4 to the end of the file. A header or name cut short ends the directory, and
// so does a name length below 0, which no writer produces. An entry whose data runs past the end of the file is
// listed (its unpacking fails) and is the last one: nothing can follow it.
void readDirectory(Pack &p)
{
    const size_t headerSize = p.version == 1 ? HEADER_V1 : HEADER_V2;
    const uint64_t fileSize = fileSizeOf(p.fd);
    uint64_t offset = 4;
    p.directory.clear();
    for (;;) {
        uint8_t header[HEADER_V1];
        if (readAt(p.fd, offset, header, headerSize) < headerSize)
            break;
        const int16_t nameLength = int16_t(uint16_t(header[16] | header[17] << 8));
        if (nameLength < 0)
            break;
        PackEntry e{le64(header), le64(header + 8), offset + headerSize + uint64_t(nameLength), {}};
        e.name.resize(size_t(nameLength));
        if (readAt(p.fd, offset + headerSize, e.name.data(), e.name.size()) < e.name.size())
            break;
        p.directory.push_back(std::move(e));
        const PackEntry &added = p.directory.back();
        if (added.dataOffset > fileSize || added.storedSize > fileSize - added.dataOffset)
            break;
        offset = added.dataOffset + added.storedSize;
    }
    p.examined = true;
}

const PackEntry *cursorEntry(const Pack &p)
{
    if (p.cursor < 0 || p.cursor >= int64_t(p.directory.size()))
        return nullptr;
    return &p.directory[size_t(p.cursor)];
}

int64_t unpackEntry(const Pack &p, const PackEntry &e, uint8_t *out, size_t outSize)
{
    if (e.unpackedSize > outSize || e.unpackedSize > uint64_t(INT64_MAX))
        return -1;

    if (e.storedSize == e.unpackedSize) {
        const size_t size = size_t(e.unpackedSize);
        return readAt(p.fd, e.dataOffset, out, size) == size ? int64_t(size) : -1;
    }

    // The stored bytes go through a temporary buffer, never larger than what the file holds right now.
    const uint64_t fileSize = fileSizeOf(p.fd);
    if (e.dataOffset > fileSize || e.storedSize > fileSize - e.dataOffset)
        return -1;
    std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[size_t(e.storedSize) + 1]);
    if (!stored)
        return -1;
    const size_t storedSize = size_t(e.storedSize);
    if (readAt(p.fd, e.dataOffset, stored.get(), storedSize) < storedSize)
        return -1;
    return p.codec.unpack(stored.get(), storedSize, out, outSize, e.unpackedSize);
}

} // namespace

void pack_register_codec()
{
    std::lock_guard<std::mutex> guard(reg.lock);
    for (const PackCodec &c : reg.codecs)
        if (c.id == PACK_CODEC_BRIEFLZ)
            return;
    reg.codecs.push_back({PACK_CODEC_BRIEFLZ, unpackBriefLz});
}

int64_t pack_open(int64_t pack, const std::string &path, int64_t codec)
{
    std::lock_guard<std::mutex> guard(reg.lock);
    if (pack != PACK_ANY && (pack < 0 || pack >= PACK_HANDLE_BASE))
        return 0;
    if (pack != PACK_ANY)
        reg.packs.erase(pack);

    const PackCodec *use = nullptr;
    for (const PackCodec &c : reg.codecs) {
        if (codec == PACK_CODEC_FIRST || c.id == codec) {
            use = &c;
            break;
        }
    }
    if (!use)
        return 0;

    auto p = std::make_unique<Pack>();
    p->codec = *use;
    p->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (p->fd < 0)
        return 0;
    char magic[4];
    if (readAt(p->fd, 0, magic, 4) < 4)
        return 0;
    if (std::memcmp(magic, "1zlp", 4) == 0)
        p->version = 1;
    else if (std::memcmp(magic, "2zlp", 4) == 0)
        p->version = 2;
    else
        return 0;

    if (pack == PACK_ANY) {
        while (reg.packs.count(reg.nextHandle))
            ++reg.nextHandle;
        const int64_t handle = reg.nextHandle++;
        reg.packs[handle] = std::move(p);
        return handle;
    }
    reg.packs[pack] = std::move(p);
    return 1;
}

int64_t pack_examine(int64_t pack)
{
    std::lock_guard<std::mutex> guard(reg.lock);
    Pack *p = findPack(pack);
    if (!p)
        return 0;
    if (!p->examined)
        readDirectory(*p);
    p->cursor = -1;
    return 1;
}

int64_t pack_next_entry(int64_t pack)
{
    std::lock_guard<std::mutex> guard(reg.lock);
    Pack *p = findPack(pack);
    if (!p || !p->examined)
        return 0;
    if (p->cursor < int64_t(p->directory.size()))
        ++p->cursor;
    return p->cursor < int64_t(p->directory.size()) ? 1 : 0;
}

std::string pack_entry_name(int64_t pack)
{
    std::lock_guard<std::mutex> guard(reg.lock);
    const Pack *p = findPack(pack);
    const PackEntry *e = p ? cursorEntry(*p) : nullptr;
    return e ? e->name : std::string();
}

int64_t pack_entry_size(int64_t pack, int64_t kind)
{
    std::lock_guard<std::mutex> guard(reg.lock);
    const Pack *p = findPack(pack);
    const PackEntry *e = p ? cursorEntry(*p) : nullptr;
    if (!e || (kind != PACK_SIZE_UNPACKED && kind != PACK_SIZE_STORED))
        return -1;
    const uint64_t size = kind == PACK_SIZE_UNPACKED ? e->unpackedSize : e->storedSize;
    return size > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(size);
}

int64_t pack_unpack_to_memory(int64_t pack, void *buffer, int64_t size, const std::string &name)
{
    std::lock_guard<std::mutex> guard(reg.lock);
    Pack *p = findPack(pack);
    if (!p)
        return -1;
    if (!p->examined)
        readDirectory(*p);   // a lookup by name needs the directory; the cursor stays where it is

    const PackEntry *e = nullptr;
    if (name.empty()) {
        e = cursorEntry(*p);
    } else {
        for (const PackEntry &candidate : p->directory) {
            if (candidate.name == name) {
                e = &candidate;
                break;
            }
        }
    }
    if (!e || !buffer || size < 0)
        return -1;
    return unpackEntry(*p, *e, static_cast<uint8_t *>(buffer), size_t(size));
}

void pack_close(int64_t pack)
{
    std::lock_guard<std::mutex> guard(reg.lock);
    if (pack == PACK_ANY)
        reg.packs.clear();
    else
        reg.packs.erase(pack);
}
