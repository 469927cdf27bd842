// packtool — makes and reads the game's pack files (sounds.dat).
//
//   packtool create [--v1] [--block-size N] OUT.dat FILE...   pack the files under their base names
//   packtool list PACK                                        name, unpacked size, stored size (tab-separated)
//   packtool extract PACK NAME OUT                            write one entry's bytes to OUT
//
// Listing and extracting go through the game's own reader, so what packtool shows is what the game will see.
#include "pack_writer.h"

#include "runtime/pack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Four GiB: an entry claiming more than this is refused before any buffer is allocated for it.
constexpr uint64_t LARGEST_EXTRACT = uint64_t(1) << 32;   // a claimed size beyond this is taken for a lie

// Returns 2, the exit status for bad usage; failure() returns 1 for a command that was understood
// but could not be carried out.
int usage()
{
    std::cerr << "usage:\n"
                 "  packtool create [--v1] [--block-size N] OUT.dat FILE...\n"
                 "  packtool list PACK\n"
                 "  packtool extract PACK NAME OUT\n";
    return 2;
}

int failure(const std::string &message)
{
    std::cerr << "packtool: " << message << "\n";
    return 1;
}

// Only 1 to 18 decimal digits pass, so the value stays below 10^18 and value * 10 cannot overflow
// 64 bits; signs, spaces and zero are refused.
bool parseCount(const std::string &text, uint64_t &value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return value > 0;
}

// Trailing slashes go first, so "dir/jump.ogg" and "a/dir/" give "jump.ogg" and "dir"; a path of
// only slashes comes out empty, which the writer later refuses as an entry name.
std::string baseName(const std::string &path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool readWholeFile(const std::string &path, std::vector<uint8_t> &data, std::string &why)
{
    // stat comes first so that a directory or device is refused with a reason of its own instead
    // of being read as a stream.
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only a stream error counts as failure; an empty file gives an empty vector and succeeds.
    if (in.bad()) {
        why = "read error";
        return false;
    }
    return true;
}

int create(const std::vector<std::string> &args)
{
    PackWriteOptions options;
    std::vector<std::string> positional;
    // Options may come before, between or after the file names; --block-size takes its value
    // either as the next argument or after '='.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--v1") {
            options.version = 1;
        } else if (a == "--block-size" || a.rfind("--block-size=", 0) == 0) {
            std::string value;
            if (a == "--block-size") {
                if (++i >= args.size())
                    return usage();
                value = args[i];
            } else {
                value = a.substr(std::strlen("--block-size="));
            }
            if (!parseCount(value, options.blockSize)) {
                std::cerr << "packtool: --block-size needs a whole number of at least 1\n";
                return usage();
            }
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            std::cerr << "packtool: unknown option " << a << "\n";
            return usage();
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2)
        return usage();

    const std::string out = positional[0];
    // Clashing names are caught before the writer starts, so a clash leaves no partial file
    // behind.
    std::set<std::string> names;
    for (size_t i = 1; i < positional.size(); ++i) {
        const std::string name = baseName(positional[i]);
        if (!names.insert(name).second)
            return failure("two files would both be stored as \"" + name + "\"");
    }

    // Any early return below lets the writer's destructor abandon the pack, which removes
    // OUT.dat.part.
    PackWriter writer;
    if (!writer.begin(out, options))
        return failure(writer.error());
    for (size_t i = 1; i < positional.size(); ++i) {
        std::vector<uint8_t> data;
        std::string why;
        if (!readWholeFile(positional[i], data, why))
            return failure("cannot read " + positional[i] + ": " + why);
        if (!writer.add(baseName(positional[i]), data.data(), data.size()))
            return failure(writer.error());
    }
    if (!writer.finish())
        return failure(writer.error());
    return 0;
}

// The codec is registered before each open; both callers treat a handle of 0 as failure.
int64_t openPack(const std::string &path)
{
    pack_register_codec();
    return pack_open(PACK_ANY, path);
}

int list(const std::string &path)
{
    const int64_t pack = openPack(path);
    if (!pack)
        return failure(path + " is not a readable pack");
    // Entries are printed in the order pack_next_entry yields them, after pack_examine has been
    // called.
    pack_examine(pack);
    while (pack_next_entry(pack)) {
        std::cout << pack_entry_name(pack) << '\t' << pack_entry_size(pack, PACK_SIZE_UNPACKED) << '\t'
                  << pack_entry_size(pack, PACK_SIZE_STORED) << '\n';
    }
    pack_close(pack);
    // Flushing surfaces a failed write to standard output, which is then reported with exit status
    // 1.
    return std::cout.flush() ? 0 : failure("cannot write the listing");
}

int extract(const std::string &path, const std::string &name, const std::string &outPath)
{
    const int64_t pack = openPack(path);
    if (!pack)
        return failure(path + " is not a readable pack");

    // The first entry of that name is the one the reader unpacks.
    int64_t unpacked = -1, stored = -1;
    pack_examine(pack);
    while (pack_next_entry(pack)) {
        if (pack_entry_name(pack) == name) {
            unpacked = pack_entry_size(pack, PACK_SIZE_UNPACKED);
            stored = pack_entry_size(pack, PACK_SIZE_STORED);
            break;
        }
    }
    if (unpacked < 0) {
        pack_close(pack);
        return failure("no entry named \"" + name + "\" in " + path);
    }

    struct stat st{};
    // Stored size equal to unpacked size marks a raw entry, whose bytes must lie inside the pack
    // file: a raw entry claiming 5000 bytes in a 4000-byte pack is corrupt.
    const bool rawTooLarge = unpacked == stored && stat(path.c_str(), &st) == 0 && unpacked > st.st_size;
    if (rawTooLarge || uint64_t(unpacked) > LARGEST_EXTRACT) {
        pack_close(pack);
        return failure("entry \"" + name + "\" in " + path + " is corrupt (claims " + std::to_string(unpacked) +
                       " bytes)");
    }
    std::vector<uint8_t> data(size_t(unpacked) + 1);   // never empty: the reader wants a buffer even for 0 bytes
    const int64_t got = pack_unpack_to_memory(pack, data.data(), unpacked, name);
    pack_close(pack);
    // A short or failed unpack returns a count other than the claimed size, and then OUT is never
    // created.
    if (got != unpacked)
        return failure("entry \"" + name + "\" in " + path + " is corrupt");

    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out)
        return failure("cannot create " + outPath + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(unpacked));
    // Closing before the check makes errors that only show when the buffer is flushed count as
    // failure.
    out.close();
    if (!out)
        return failure("cannot write " + outPath);
    return 0;
}

} // namespace

// The command is taken off the front; list and extract need exactly 1 and 3 further arguments, and
// anything else prints the usage with status 2.
int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "create")
        return create(args);
    if (command == "list" && args.size() == 1)
        return list(args[0]);
    if (command == "extract" && args.size() == 3)
        return extract(args[0], args[1], args[2]);
    return usage();
}
