// Any bytes as a downloaded update archive, and as its signature file. What the archive check accepts must be safe
// to install: every entry lies inside the file, every name stays inside the installation (relative, no "." or ".."
// part, no backslash, no control character, no duplicate), the files a release needs are there, and every entry
// unpacks to exactly its size. The signature must hold only for the publisher's own: the bytes signed with the key
// pass, the same signature over other bytes, or the input read as a signature, fail.
#include "updater/release_layout.h"
#include "updater/update_archive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_update_archive: %s\n", what);
        std::abort();
    }
}

bool safeName(const std::string &name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find('\\') != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string publicKey, secretKey;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    check(update_make_key_pair(publicKey, secretKey), "no key pair");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    std::string why;

    // The signature file.
    const std::string asText(bytes.begin(), bytes.end());
    check(!update_signature_valid(bytes, asText, publicKey, why), "the input signs itself");
    const std::string signature = update_sign(bytes, secretKey);
    check(signature.size() == 128, "no signature made");
    check(update_signature_valid(bytes, signature + "\r\n", publicKey, why), "the publisher's signature refused");
    check(!update_signature_valid(bytes, signature, "", why), "a signature passed without a key");
    if (size > 0) {
        std::vector<unsigned char> other = bytes;
        other[size / 2] ^= 1;
        check(!update_signature_valid(other, signature, publicKey, why), "the signature holds for other bytes");
    }

    // The archive.
    UpdateArchive archive;
    if (!update_archive_parse(bytes, archive, why)) {
        check(!why.empty(), "a refusal without a reason");
        return 0;
    }
    check(archive.bytes == bytes, "the archive's bytes are not the file's");
    std::set<std::string> names;
    for (const UpdateEntry &entry : archive.entries) {
        check(safeName(entry.name), "an unsafe name passed");
        check(names.insert(entry.name).second, "a name passed twice");
        check(entry.method == 0 || entry.method == 8, "an unknown method passed");
        check(entry.headerOffset < entry.dataOffset && entry.dataOffset <= size &&
                  entry.packedSize <= size - entry.dataOffset,
              "an entry outside the file");
        std::string contents;
        if (update_archive_unpack_entry(archive, entry, &contents, why))
            check(contents.size() == entry.size, "an entry unpacked to another size");
        else
            check(!why.empty(), "a refusal without a reason");
    }
    for (const char *required : {GAME_PROGRAM, UPDATER_PROGRAM, INSTALLATION_MARKER, RELEASE_VERSION_FILE})
        check(names.count(required) == 1, "a release without a file it needs passed");
    // The release's version: one short line of printable characters, never later than itself.
    std::string version;
    if (update_archive_version(archive, version, why)) {
        check(!version.empty() && version.size() <= 64, "a version of no or too many characters passed");
        for (char c : version)
            check(c >= 0x20 && c < 0x7F, "a version with a control character passed");
        check(!update_version_later(version, version), "a version later than itself");
    } else {
        check(!why.empty(), "a refusal without a reason");
    }
    return 0;
}
