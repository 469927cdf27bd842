// tools/soundgen/main.cpp — synthesizes the game's default sound set.
//
//   soundgen [--wav] [--quiet] OUTDIR [NAME...]
//
// Writes every NAME.ogg of the set (or only the NAMEs given) into OUTDIR, creating it. --wav also writes NAME.wav
// beside each, for listening. The output depends on nothing but this program: fixed seeds, fixed stream serials.
#include "catalogue.h"
#include "encode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Quality of the Vorbis encoding (about 80–110 kbit/s for these sounds); the loops' seams survive it.
constexpr float VORBIS_QUALITY = 0.4f;
// Peak ceiling before encoding; the lossy coding can overshoot a little, and the set must stay under −1 dBFS.
constexpr double CEILING_DB = -3.0;

bool writeFile(const fs::path &path, const sg::Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage()
{
    std::fprintf(stderr, "usage: soundgen [--wav] [--quiet] OUTDIR [NAME...]\n"
                         "  writes the game's sounds as NAME.ogg into OUTDIR (all of them when no NAME is given)\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    bool wav = false, quiet = false;
    fs::path outDir;
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--wav")
            wav = true;
        else if (arg == "--quiet")
            quiet = true;
        else if (arg == "--help" || arg == "-h")
            return usage();
        else if (!arg.empty() && arg[0] == '-')
            return usage();
        else if (outDir.empty())
            outDir = arg;
        else
            only.insert(arg);
    }
    if (outDir.empty())
        return usage();

    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "soundgen: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    const auto started = std::chrono::steady_clock::now();
    const std::vector<sg::Recipe> recipes = sg::catalogue();
    for (const std::string &name : only) {
        bool known = false;
        for (const sg::Recipe &r : recipes)
            known = known || r.name == name;
        if (!known) {
            std::fprintf(stderr, "soundgen: no sound named %s\n", name.c_str());
            return 1;
        }
    }

    // Each recipe stands alone (its own seeds, no shared state), so they are made on every core at once; the
    // files are the same whatever the order.
    struct Result {
        bool selected = false, ok = false;
        size_t channels = 0, frames = 0, bytes = 0;
        bool loop = false;
        sg::MasterReport report{};
    };
    std::vector<Result> results(recipes.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < recipes.size(); i = next++) {
            const sg::Recipe &r = recipes[i];
            Result &res = results[i];
            res.selected = only.empty() || only.count(r.name) > 0;
            if (!res.selected)
                continue;
            sg::Sound sound = r.make();
            res.report = sg::master(sound, sg::groupLoudnessDb(r.group) + r.trimDb, CEILING_DB);
            const sg::Bytes ogg = sg::encodeOgg(sound, sg::nameSerial(r.name), VORBIS_QUALITY, r.name);
            res.ok = !ogg.empty() && writeFile(outDir / (r.name + ".ogg"), ogg) &&
                     (!wav || writeFile(outDir / (r.name + ".wav"), sg::encodeWav(sound)));
            res.channels = sound.channels.size();
            res.frames = sound.length();
            res.bytes = ogg.size();
            res.loop = sound.loop;
        }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned w = 1; w < workers; ++w)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();

    if (!quiet)
        std::printf("%-12s %-11s %2s %6s %8s %7s %7s %6s %8s\n", "name", "group", "ch", "sec", "loud dB", "gain dB",
                    "limit", "peak", "bytes");
    size_t total = 0, count = 0;
    bool failed = false;
    for (size_t i = 0; i < recipes.size(); ++i) {
        const sg::Recipe &r = recipes[i];
        const Result &res = results[i];
        if (!res.selected)
            continue;
        if (!res.ok) {
            std::fprintf(stderr, "soundgen: failed to encode or write %s\n", r.name.c_str());
            failed = true;
            continue;
        }
        total += res.bytes;
        ++count;
        if (!quiet)
            std::printf("%-12s %-11s %2zu %6.2f %8.1f %7.1f %7.1f %6.1f %8zu%s\n", r.name.c_str(),
                        sg::groupName(r.group), res.channels, static_cast<double>(res.frames) / sg::SAMPLE_RATE,
                        res.report.loudnessAfter, res.report.gainDb, res.report.limitedDb, res.report.peakDb,
                        res.bytes, res.loop ? "  loop" : "");
    }
    if (failed)
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!quiet)
        std::printf("%zu sounds, %zu bytes, %.1f s\n", count, total, seconds);
    return 0;
}
