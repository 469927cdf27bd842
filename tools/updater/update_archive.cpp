// Reading and checking update archives (zip files of a release) and their Ed25519 signatures.
#include "updater/update_archive.h"

#include "updater/release_layout.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace {

constexpr uint32_t LOCAL_HEADER = 0x04034b50;
constexpr uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr size_t LOCAL_HEADER_BYTES = 30;
constexpr size_t CENTRAL_HEADER_BYTES = 46;
constexpr size_t END_BYTES = 22;
constexpr size_t LONGEST_COMMENT = 65535;
// A release is a few megabytes; these bounds keep a hostile archive from filling the memory or the disk.
constexpr uint64_t LARGEST_ARCHIVE = uint64_t(1) << 30;       // bytes
constexpr uint64_t LARGEST_UNPACKED = uint64_t(2) << 30;      // bytes, all entries together
constexpr uint64_t LARGEST_VERSION_FILE = 256;               // bytes, an installed release's version file
constexpr size_t MOST_ENTRIES = 10000;
constexpr size_t LONGEST_NAME = 1024;                         // bytes
constexpr uint16_t FLAG_ENCRYPTED = 1;
// Used in readCentralEntry to bound a deflated entry's claimed size. For example, 1000 packed
// bytes may claim at most 1000 × 1032 + 1024 = 1,033,024 unpacked bytes.
constexpr uint64_t DEFLATE_MOST_GROWTH = 1032;   // deflate packs at most this many bytes into one
constexpr uint16_t METHOD_STORED = 0, METHOD_DEFLATED = 8;
// Values of the high byte of "version made by". For these hosts, the high 16 bits of the external
// attributes hold a Unix file mode.
constexpr unsigned HOST_UNIX = 3, HOST_MACOS = 19;
// Octal masks on that Unix mode: the file-type bits, and the codes for a regular file and a
// directory.
constexpr uint32_t TYPE_MASK = 0170000, TYPE_FILE = 0100000, TYPE_FOLDER = 0040000;
constexpr uint32_t DOS_FOLDER = 0x10;
constexpr size_t PUBLIC_KEY_DIGITS = 2 * crypto_sign_PUBLICKEYBYTES;
constexpr size_t SIGNATURE_DIGITS = 2 * crypto_sign_BYTES;

// Little-endian, as zip stores integers; callers must have checked that the bytes lie inside b.
uint16_t read16(const std::vector<unsigned char> &b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

uint32_t read32(const std::vector<unsigned char> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// libsodium is started once, on first use, and the outcome is kept for every later call.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The length is checked before decoding, and sodium_hex2bin is given no characters to ignore, so
// spaces, a prefix or a short string all fail.
bool fromHex(const std::string &hex, std::vector<unsigned char> &bytes, size_t wanted)
{
    if (hex.size() != 2 * wanted)
        return false;
    bytes.assign(wanted, 0);
    size_t length = 0;
    return sodium_hex2bin(bytes.data(), wanted, hex.data(), hex.size(), nullptr, &length, nullptr) == 0 &&
           length == wanted;
}

// sodium_bin2hex writes a terminating NUL, so the buffer is one byte longer and that byte is
// popped afterwards.
std::string toHex(const unsigned char *bytes, size_t count)
{
    std::string hex(2 * count + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, count);
    hex.pop_back();
    return hex;
}

// Opening at the end gives the size, so a file over the limit is refused before any memory is
// allocated for it.
bool readFile(const std::string &path, std::vector<unsigned char> &bytes, uint64_t largest)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > largest)
        return false;
    bytes.resize(size_t(size));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char *>(bytes.data()), size));
}

// The name as a path inside the installation, or why it cannot be one: it must stay inside the folder it is
// unpacked into, whatever the file system makes of it.
bool checkName(std::string name, bool &folder, std::string &why)
{
    const std::string shown = "\"" + name + "\"";
    if (name.empty() || name.size() > LONGEST_NAME) {
        why = "an entry has an empty or overlong name";
        return false;
    }
    // A backslash is refused because another file system could read it as a separator.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\') {
            why = "the entry " + shown + " has a control character or a backslash in its name";
            return false;
        }
    if (name[0] == '/') {
        why = "the entry " + shown + " has an absolute path";
        return false;
    }
    // A trailing slash marks a folder and is removed before the parts are checked, so "data/" is
    // checked as the single part "data".
    if (name.back() == '/') {
        folder = true;
        name.pop_back();
    }
    // Each slash-separated part is checked: "a//b" fails on its empty part, "x/../y" fails on
    // "..", and "a/b" passes.
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            why = "the entry " + shown + " has an empty, \".\" or \"..\" part in its path";
            return false;
        }
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// What the central directory says of one entry, checked against the rest of the file.
bool readCentralEntry(const std::vector<unsigned char> &b, size_t &at, uint64_t directoryStart, size_t directoryEnd,
                      UpdateEntry &e, std::string &why)
{
    // The fixed part of the record must fit before the end record, so the reads below stay in
    // bounds.
    if (at + CENTRAL_HEADER_BYTES > directoryEnd || read32(b, at) != CENTRAL_HEADER) {
        why = "the archive's table of contents is damaged";
        return false;
    }
    uint16_t madeBy = read16(b, at + 4);
    uint16_t flags = read16(b, at + 8);
    e.method = read16(b, at + 10);
    e.crc = read32(b, at + 16);
    e.packedSize = read32(b, at + 20);
    e.size = read32(b, at + 24);
    size_t nameLength = read16(b, at + 28), extraLength = read16(b, at + 30), commentLength = read16(b, at + 32);
    uint16_t diskStart = read16(b, at + 34);
    uint32_t attributes = read32(b, at + 38);
    e.headerOffset = read32(b, at + 42);
    // The three variable lengths are at most 65535 each, so this sum cannot wrap, and the check
    // below keeps the name inside the directory.
    size_t next = at + CENTRAL_HEADER_BYTES + nameLength + extraLength + commentLength;
    if (next > directoryEnd) {
        why = "the archive's table of contents is damaged";
        return false;
    }
    std::string rawName(reinterpret_cast<const char *>(&b[at + CENTRAL_HEADER_BYTES]), nameLength);
    at = next;
    // An all-ones size or offset means the real value sits in a zip64 extra field, which is not
    // parsed.
    if (e.packedSize == 0xFFFFFFFF || e.size == 0xFFFFFFFF || e.headerOffset == 0xFFFFFFFF || diskStart != 0) {
        why = "the entry \"" + rawName + "\" is in a form this updater does not read (zip64 or split archive)";
        return false;
    }
    if (flags & FLAG_ENCRYPTED) {
        why = "the entry \"" + rawName + "\" is encrypted";
        return false;
    }
    if (e.method != METHOD_STORED && e.method != METHOD_DEFLATED) {
        why = "the entry \"" + rawName + "\" is packed in a way this updater does not read";
        return false;
    }
    bool folder = false;
    if (!checkName(rawName, folder, why))
        return false;
    // Other hosts carry only the DOS folder bit, so their entries are never links and are never
    // marked executable here.
    unsigned host = madeBy >> 8;
    if (host == HOST_UNIX || host == HOST_MACOS) {
        uint32_t mode = attributes >> 16;
        uint32_t type = mode & TYPE_MASK;
        if (type == TYPE_FOLDER)
            folder = true;
        else if (type != TYPE_FILE && type != 0) {
            why = "the entry \"" + rawName + "\" is a link or a special file, not a plain file";
            return false;
        }
        // Any of the owner, group or other execute bits makes a plain file executable.
        e.executable = !folder && (mode & 0111) != 0;
    } else if (attributes & DOS_FOLDER) {
        folder = true;
    }
    if (folder && (e.size != 0 || e.packedSize != 0)) {
        why = "the folder entry \"" + rawName + "\" holds data";
        return false;
    }
    // Stored data must be exactly its packed size; deflated data may not claim more than deflate
    // could produce from it.
    if (e.method == METHOD_STORED ? e.packedSize != e.size : e.size > e.packedSize * DEFLATE_MOST_GROWTH + 1024) {
        why = "the entry \"" + rawName + "\" claims a size its packed data cannot have";
        return false;
    }
    e.folder = folder;
    // A folder known only from its mode has no trailing slash, so the slash is stripped only when
    // present.
    e.name = folder && rawName.back() == '/' ? rawName.substr(0, rawName.size() - 1) : rawName;

    // The local header must name the same entry, and its data must lie before the table of contents.
    uint64_t h = e.headerOffset;
    // h is 64-bit, so the sum cannot wrap; the local header must lie wholly before the central
    // directory.
    if (h + LOCAL_HEADER_BYTES > directoryStart || read32(b, size_t(h)) != LOCAL_HEADER) {
        why = "the entry \"" + rawName + "\" points outside the archive";
        return false;
    }
    size_t localName = read16(b, size_t(h) + 26), localExtra = read16(b, size_t(h) + 28);
    // The method, encryption flag and name must agree with the central record, so a tool reading
    // the local headers sees the same entry. The local extra length may differ and is only used to
    // find the data.
    if (read16(b, size_t(h) + 8) != e.method || (read16(b, size_t(h) + 6) & FLAG_ENCRYPTED) ||
        h + LOCAL_HEADER_BYTES + localName > directoryStart ||
        std::string(reinterpret_cast<const char *>(&b[size_t(h) + LOCAL_HEADER_BYTES]), localName) != rawName) {
        why = "the entry \"" + rawName + "\" is described differently in two places";
        return false;
    }
    e.dataOffset = h + LOCAL_HEADER_BYTES + localName + localExtra;
    // Keeps the data itself before the directory, so unpacking never reads past the buffer.
    if (e.dataOffset + e.packedSize > directoryStart) {
        why = "the entry \"" + rawName + "\" runs past the end of the archive's data";
        return false;
    }
    return true;
}

// Every entry's place in the file is its own (overlapping entries make a small file unpack to a huge one), no
// name comes twice, nothing is both a file and a folder, and the release's own files are there.
bool checkEntriesTogether(std::vector<UpdateEntry> &entries, std::string &why)
{
    // Each span runs from an entry's local header to the end of its data; after sorting, a span
    // that starts before the previous one ends means shared bytes.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    uint64_t unpacked = 0;
    std::set<std::string> files, folders, names;
    for (const UpdateEntry &e : entries) {
        spans.emplace_back(e.headerOffset, e.dataOffset + e.packedSize);
        unpacked += e.size;
        if (!names.insert(e.name).second) {
            why = "the name \"" + e.name + "\" comes twice";
            return false;
        }
        (e.folder ? folders : files).insert(e.name);
        // Every parent path of a name counts as a folder, so a file "a" alongside an entry "a/b"
        // is caught below.
        for (size_t slash = e.name.find('/'); slash != std::string::npos; slash = e.name.find('/', slash + 1))
            folders.insert(e.name.substr(0, slash));
    }
    if (unpacked > LARGEST_UNPACKED) {
        why = "the archive unpacks to more than the updater allows";
        return false;
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) {
            why = "two entries share their bytes";
            return false;
        }
    for (const std::string &f : files)
        if (folders.count(f)) {
            why = "\"" + f + "\" is both a file and a folder";
            return false;
        }
    // The required files are looked up by their plain names, so they must sit at the top of the
    // archive, not inside a folder.
    for (const char *required : {GAME_PROGRAM, UPDATER_PROGRAM, INSTALLATION_MARKER, RELEASE_VERSION_FILE})
        if (!files.count(required)) {
            why = std::string("the archive is not a release of the game: it has no ") + required;
            return false;
        }
    for (const UpdateEntry &e : entries)
        if ((e.name == GAME_PROGRAM || e.name == UPDATER_PROGRAM) && !e.executable) {
            why = "the program " + e.name + " in the archive cannot be run";
            return false;
        }
    return true;
}

} // namespace

// Checks the raw archive bytes against the key before any zip structure is read.
bool update_signature_valid(const std::vector<unsigned char> &data, const std::string &signatureText,
                            const std::string &publicKeyHex, std::string &why)
{
    if (!sodiumReady()) {
        why = "the signature cannot be checked (libsodium did not start)";
        return false;
    }
    std::vector<unsigned char> key, signature;
    if (publicKeyHex.empty()) {
        why = "no public key for updates is built into this program, so no update can be trusted";
        return false;
    }
    if (!fromHex(publicKeyHex, key, crypto_sign_PUBLICKEYBYTES)) {
        why = "the public key for updates is not " + std::to_string(PUBLIC_KEY_DIGITS) + " hexadecimal digits";
        return false;
    }
    // Trailing newlines and spaces are trimmed, so the "signature\n" that crv-sign writes is
    // accepted.
    std::string text = signatureText;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (!fromHex(text, signature, crypto_sign_BYTES)) {
        why = "the signature is not " + std::to_string(SIGNATURE_DIGITS) + " hexadecimal digits";
        return false;
    }
    if (crypto_sign_verify_detached(signature.data(), data.data(), data.size(), key.data()) != 0) {
        why = "the signature does not match the archive: it is damaged or not from the game's publisher";
        return false;
    }
    return true;
}

// Taking the bytes by value lets the caller move them in. archive is reset first, and the bytes
// are kept only when every check passes, so a failure leaves it with no entries.
bool update_archive_parse(std::vector<unsigned char> bytes, UpdateArchive &archive, std::string &why)
{
    archive = UpdateArchive();
    const std::vector<unsigned char> &b = bytes;
    // The end record sits at the very end, after a comment of up to 65535 bytes; the comment must reach the end of
    // the file exactly (a cut or padded file is no archive).
    size_t end = std::string::npos;
    // Scans backwards from the last place a 22-byte end record fits. For a 1000-byte file with a
    // 10-byte comment, the record is found at offset 968, since 968 + 22 + 10 = 1000.
    if (b.size() >= END_BYTES)
        for (size_t at = b.size() - END_BYTES;; --at) {
            if (read32(b, at) == END_OF_DIRECTORY && at + END_BYTES + read16(b, at + 20) == b.size()) {
                end = at;
                break;
            }
            // Stops at the file's start or once the search has covered the longest possible
            // comment plus the record.
            if (at == 0 || b.size() - at >= END_BYTES + LONGEST_COMMENT)
                break;
        }
    if (end == std::string::npos) {
        why = "the file is not a whole zip archive (it may be cut short)";
        return false;
    }
    uint16_t disk = read16(b, end + 4), directoryDisk = read16(b, end + 6);
    size_t onDisk = read16(b, end + 8), count = read16(b, end + 10);
    uint64_t directorySize = read32(b, end + 12), directoryStart = read32(b, end + 16);
    // onDisk must equal count, and an all-ones count or offset means zip64.
    if (disk != 0 || directoryDisk != 0 || onDisk != count || count == 0xFFFF || directoryStart == 0xFFFFFFFF) {
        why = "the archive is split or in a form this updater does not read (zip64)";
        return false;
    }
    // The directory must end exactly where the end record begins, with no gap or overlap.
    if (directoryStart + directorySize != end) {
        why = "the archive's table of contents is not where its end record says";
        return false;
    }
    if (count == 0 || count > MOST_ENTRIES) {
        why = count == 0 ? "the archive is empty" : "the archive has too many entries";
        return false;
    }
    // readCentralEntry advances at past each record, so the entries are read one after another.
    size_t at = size_t(directoryStart);
    for (size_t i = 0; i < count; ++i) {
        UpdateEntry e;
        if (!readCentralEntry(b, at, directoryStart, end, e, why))
            return false;
        archive.entries.push_back(e);
    }
    // Trailing bytes after the last record would be data that no entry accounts for.
    if (at != end) {
        why = "the archive's table of contents has more in it than its entries";
        return false;
    }
    if (!checkEntriesTogether(archive.entries, why))
        return false;
    archive.bytes = std::move(bytes);
    return true;
}

// With a null contents pointer, the data is unpacked into a local string and discarded; this only
// checks that the entry unpacks.
bool update_archive_unpack_entry(const UpdateArchive &archive, const UpdateEntry &e, std::string *contents,
                                 std::string &why)
{
    const std::string bad = "the entry \"" + e.name + "\" is damaged";
    const unsigned char *packed = archive.bytes.data() + e.dataOffset;
    std::string out;
    std::string &data = contents ? *contents : out;
    // The output buffer is exactly the claimed size, so inflate can never write more than that.
    data.assign(size_t(e.size), '\0');
    if (e.method == METHOD_STORED) {
        std::copy(packed, packed + e.size, data.begin());
    } else {
        z_stream z{};
        // Negative window bits select raw deflate, which is how zip stores data, with no zlib
        // header.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            why = "the entry \"" + e.name + "\" cannot be unpacked (zlib did not start)";
            return false;
        }
        // zlib counts in 32-bit units: entries are below 4 GiB (no zip64), so the counts fit. An entry that would
        // unpack to more than its size fills the room before its end and is caught, not cut.
        z.next_in = const_cast<unsigned char *>(packed);
        z.avail_in = uInt(e.packedSize);
        z.next_out = reinterpret_cast<unsigned char *>(data.data());
        z.avail_out = uInt(data.size());
        int result = inflate(&z, Z_FINISH);
        // All three conditions must hold: the stream ended, every packed byte was used, and
        // exactly the claimed size came out.
        bool whole = result == Z_STREAM_END && z.avail_in == 0 && z.total_out == e.size;
        inflateEnd(&z);
        if (!whole) {
            why = bad;
            return false;
        }
    }
    uLong crc = crc32_z(0L, Z_NULL, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data.data()), data.size());
    if (uint32_t(crc) != e.crc) {
        why = bad + " (its checksum does not match)";
        return false;
    }
    return true;
}

// Order matters: the signature is checked over the raw bytes before parsing, and then every file
// is unpacked and checksummed, so a loaded archive is fully verified.
bool update_archive_load(const std::string &archivePath, const std::string &signaturePath,
                         const std::string &publicKeyHex, UpdateArchive &archive, std::string &why)
{
    std::vector<unsigned char> bytes, signature;
    if (!readFile(archivePath, bytes, LARGEST_ARCHIVE)) {
        why = "the archive " + archivePath + " cannot be read (or is too large)";
        return false;
    }
    // A signature is 128 hex digits plus whitespace; 4096 bytes leaves room for that while keeping
    // out huge files.
    if (!readFile(signaturePath, signature, 4096)) {
        why = "the signature " + signaturePath + " cannot be read";
        return false;
    }
    if (!update_signature_valid(bytes, std::string(signature.begin(), signature.end()), publicKeyHex, why))
        return false;
    if (!update_archive_parse(std::move(bytes), archive, why))
        return false;
    for (const UpdateEntry &e : archive.entries)
        if (!e.folder && !update_archive_unpack_entry(archive, e, nullptr, why))
            return false;
    return true;
}

// A leading UTF-8 byte order mark and trailing whitespace are dropped. What remains must be 1 to
// 64 printable ASCII characters.
bool update_version_in_text(std::string text, std::string &version)
{
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (text.empty() || text.size() > 64 || !printable)
        return false;
    version = text;
    return true;
}

bool update_version_in_file(const std::string &path, std::string &version)
{
    // A regular file only, never through a link: a pipe in its place would hold the reader forever.
    struct stat st{};
    std::vector<unsigned char> bytes;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !readFile(path, bytes, LARGEST_VERSION_FILE))
        return false;
    return update_version_in_text(std::string(bytes.begin(), bytes.end()), version);
}

// Names are unique after parsing, so the first matching file is the only one.
bool update_archive_version(const UpdateArchive &archive, std::string &version, std::string &why)
{
    for (const UpdateEntry &e : archive.entries) {
        if (e.folder || e.name != RELEASE_VERSION_FILE)
            continue;
        std::string text;
        if (!update_archive_unpack_entry(archive, e, &text, why))
            return false;
        if (!update_version_in_text(text, version)) {
            why = std::string("the release's ") + RELEASE_VERSION_FILE + " holds no version";
            return false;
        }
        return true;
    }
    why = std::string("the archive is not a release of the game: it has no ") + RELEASE_VERSION_FILE;
    return false;
}

namespace {

// "1.10.0" as {1, 10, 0}; false unless it is numbers of at most nine digits separated by single dots.
bool versionNumbers(const std::string &text, std::vector<uint32_t> &numbers)
{
    // Nine digits at most keep every number below 999,999,999, which fits in uint32_t. "1..2" or
    // "1.2." fails on its empty part.
    numbers.clear();
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        numbers.push_back(uint32_t(std::stoul(part)));
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

} // namespace

// The shorter list is padded with zeros, so "1.2" and "1.2.0" are equal and neither is later.
// Vectors compare part by part, so "1.10" is later than "1.9". Unreadable text on either side
// gives false.
bool update_version_later(const std::string &candidate, const std::string &current)
{
    std::vector<uint32_t> a, b;
    if (!versionNumbers(candidate, a) || !versionNumbers(current, b))
        return false;
    const size_t parts = std::max(a.size(), b.size());
    a.resize(parts, 0);
    b.resize(parts, 0);
    return a > b;
}

// The secret key is copied out as hex, and the array on the stack is then wiped.
bool update_make_key_pair(std::string &publicKeyHex, std::string &secretKeyHex)
{
    if (!sodiumReady())
        return false;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    if (crypto_sign_keypair(pk, sk) != 0)
        return false;
    publicKeyHex = toHex(pk, sizeof pk);
    secretKeyHex = toHex(sk, sizeof sk);
    sodium_memzero(sk, sizeof sk);
    return true;
}

// Returns an empty string on any failure, such as a key of the wrong length or a failed signing;
// callers treat empty as failure.
std::string update_sign(const std::vector<unsigned char> &data, const std::string &secretKeyHex)
{
    std::vector<unsigned char> sk;
    if (!sodiumReady() || !fromHex(secretKeyHex, sk, crypto_sign_SECRETKEYBYTES))
        return "";
    unsigned char signature[crypto_sign_BYTES];
    bool ok = crypto_sign_detached(signature, nullptr, data.data(), data.size(), sk.data()) == 0;
    sodium_memzero(sk.data(), sk.size());
    return ok ? toHex(signature, sizeof signature) : "";
}
