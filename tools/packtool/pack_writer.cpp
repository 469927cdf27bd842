// Writing a pack: entries stored raw or compressed, into PATH.part, which takes the place of PATH at the end.
#include "pack_writer.h"

#include "brieflz_encoder.h"

#include <cerrno>
#include <cstring>

namespace {

// Writes the low `bytes` bytes of v, least significant first.
void putLe(std::vector<uint8_t> &out, uint64_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(uint8_t(v >> (8 * k)));
}

// Accepts a null error pointer and always returns false, so it can end a failing return.
bool setError(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool pack_encode_entry(const std::string &name, const uint8_t *data, size_t size, const PackWriteOptions &options,
                       std::vector<uint8_t> &out, std::string *error)
{
    // All checks come before anything is appended, so a refused entry leaves out unchanged.
    if (name.empty() || name.size() > 32767)
        return setError(error, "entry name must be 1 to 32767 bytes: \"" + name.substr(0, 64) + "\"");
    if (options.version != 1 && options.version != 2)
        return setError(error, "pack version must be 1 or 2");
    if (options.blockSize == 0)
        return setError(error, "block size must be at least 1");

    std::vector<uint8_t> packed;
    if (size > 0)
        packed = brieflz_compress(data, size, options.blockSize);
    // Raw unless compression changes the size and either shrinks it or alwaysCompress is set;
    // equal sizes stay raw because stored == unpacked marks raw. E.g. 1000 bytes packing to 1000
    // stay raw; packing to 1040 stay raw unless alwaysCompress. An empty file is raw with no data
    // bytes.
    const bool compressed = size > 0 && packed.size() != size && (options.alwaysCompress || packed.size() < size);

    const uint64_t stored = compressed ? packed.size() : size;
    // Unpacked size (8 bytes), stored size (8), name length (2), plus 6 zero bytes in version 1:
    // the 18- and 24-byte headers that add() subtracts.
    putLe(out, size, 8);
    putLe(out, stored, 8);
    putLe(out, name.size(), 2);
    if (options.version == 1)
        putLe(out, 0, 6);
    out.insert(out.end(), name.begin(), name.end());
    if (compressed)
        out.insert(out.end(), packed.begin(), packed.end());
    else if (size > 0)
        out.insert(out.end(), data, data + size);
    return true;
}

PackWriter::~PackWriter()
{
    abandon();
}

// Every failure records its reason and deletes the .part file, so begin() is needed again before
// the writer is used further.
bool PackWriter::fail(const std::string &why)
{
    error_ = why;
    abandon();
    return false;
}

bool PackWriter::begin(const std::string &path, const PackWriteOptions &options)
{
    // An unfinished pack from an earlier begin() is dropped first, so one writer can be reused.
    abandon();
    error_.clear();
    if (options.version != 1 && options.version != 2)
        return fail("pack version must be 1 or 2");
    if (options.blockSize == 0)
        return fail("block size must be at least 1");
    options_ = options;
    path_ = path;
    partPath_ = path + ".part";
    file_ = std::fopen(partPath_.c_str(), "wb");
    if (!file_)
        return fail("cannot create " + partPath_ + ": " + std::strerror(errno));
    const char *magic = options.version == 1 ? "1zlp" : "2zlp";
    if (std::fwrite(magic, 1, 4, file_) != 4)
        return fail("cannot write " + partPath_ + ": " + std::strerror(errno));
    return true;
}

bool PackWriter::add(const std::string &name, const uint8_t *data, size_t size)
{
    // A call after a failure keeps the first reason instead of replacing it.
    if (!file_)
        return fail(error_.empty() ? "no pack is being written" : error_);
    std::vector<uint8_t> entry;
    std::string why;
    if (!pack_encode_entry(name, data, size, options_, entry, &why))
        return fail(why);
    const size_t header = options_.version == 1 ? 24 : 18;
    // The stored size is recovered from the encoded entry by taking off the header and the name.
    lastStored_ = entry.size() - header - name.size();
    if (std::fwrite(entry.data(), 1, entry.size(), file_) != entry.size())
        return fail("cannot write " + partPath_ + ": " + std::strerror(errno));
    return true;
}

bool PackWriter::finish()
{
    if (!file_)
        return fail(error_.empty() ? "no pack is being written" : error_);
    // Both steps are attempted even if flushing fails; file_ is cleared before fail() so its
    // abandon() does not close the file a second time.
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed)
        return fail("cannot write " + partPath_ + ": " + std::strerror(errno));
    if (std::rename(partPath_.c_str(), path_.c_str()) != 0)
        return fail("cannot move " + partPath_ + " to " + path_ + ": " + std::strerror(errno));
    // Cleared after the rename so the destructor's abandon() has nothing left to remove.
    partPath_.clear();
    return true;
}

void PackWriter::abandon()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!partPath_.empty()) {
        std::remove(partPath_.c_str());
        partPath_.clear();
    }
}

bool pack_write_file(const std::string &path, const std::vector<PackInput> &entries, const PackWriteOptions &options,
                     std::string *error)
{
    PackWriter w;
    bool ok = w.begin(path, options);
    // Stops at the first failing step, by which time the writer has already removed the .part
    // file.
    for (size_t i = 0; ok && i < entries.size(); ++i)
        ok = w.add(entries[i].name, entries[i].data.data(), entries[i].data.size());
    ok = ok && w.finish();
    if (!ok)
        setError(error, w.error());
    return ok;
}
