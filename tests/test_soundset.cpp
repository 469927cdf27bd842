// The default sound set as the game will hear it: soundgen is run into a scratch folder, every file is decoded with
// libvorbisfile and measured. Names, formats, levels, loop seams and determinism are checked on the decoded audio,
// not on the generator's own report.
#include "brix/learn_sounds.h"
#include "runtime/pack.h"
#include "runtime/sound_engine.h"
#include "runtime/sound_engine_testing.h"
#include "soundgen/catalogue.h"
#include "support/headless.h"
#include "support/sound_data.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long SAMPLE_RATE = 44100;

struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<std::vector<float>> pcm;  // planar
    size_t frames() const { return pcm.empty() ? 0 : pcm[0].size(); }
};

// Every name the game loads, without ".ogg".
std::vector<std::string> expectedNames()
{
    std::vector<std::string> stems;
    for (const std::string &name : allGameSoundNames())
        stems.push_back(name.substr(0, name.size() - 4));
    return stems;
}

const std::set<std::string> LOOPS = {"amb", "menumusic", "copter", "item", "enemy"};

// Sounds the game places by distance (pan and volume from the squares between the player and the source).
std::vector<std::string> placedNames()
{
    std::vector<std::string> names = {"enemy", "enemydeath", "enemyhit", "enemypush", "copter", "coptergun", "item"};
    for (int i = 1; i <= 5; ++i)
        names.push_back("step" + std::to_string(i));  // the enemy's footsteps use the same files
    for (int w = 0; w <= 5; ++w) {
        names.push_back("weapon" + std::to_string(w) + "hit1");
        names.push_back("weapon" + std::to_string(w) + "hit2");
    }
    return names;
}

bool decodeFile(const fs::path &path, Decoded &out, std::string &error)
{
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        error = "not an Ogg Vorbis stream";
        return false;
    }
    const vorbis_info *vi = ov_info(&vf, -1);
    out.channels = vi->channels;
    out.rate = vi->rate;
    out.pcm.assign(static_cast<size_t>(vi->channels), {});
    int section = 0;
    bool ok = true;
    for (;;) {
        float **buf = nullptr;
        const long got = ov_read_float(&vf, &buf, 4096, &section);
        if (got == 0)
            break;
        if (got < 0) {
            error = "decode error " + std::to_string(got);
            ok = false;
            break;
        }
        for (int c = 0; c < out.channels; ++c)
            out.pcm[static_cast<size_t>(c)].insert(out.pcm[static_cast<size_t>(c)].end(), buf[c], buf[c] + got);
    }
    ov_clear(&vf);
    return ok;
}

std::vector<unsigned char> readBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path scratchDir(const fs::path &parent, const char *tag)
{
    std::string pattern = (parent / (std::string(tag) + "-XXXXXX")).string();
    const char *made = mkdtemp(pattern.data());
    return made ? fs::path(made) : fs::path();
}

const fs::path SOUNDGEN = fs::path(CRV_BINARY_DIR) / "soundgen";

int runSoundgen(const fs::path &dir)
{
    const std::string cmd = "\"" + SOUNDGEN.string() + "\" --quiet \"" + dir.string() + "\"";
    return std::system(cmd.c_str());
}

// CTest runs every test of this file in a process of its own; rather than making the set once per test, the
// processes share one made by the current soundgen binary, kept in the build folder under the binary's checksum.
// Whoever makes it first renames it into place whole, so no process ever reads a half-written set.
fs::path sharedSoundSet(int &exitCode)
{
    std::ifstream bin(SOUNDGEN, std::ios::binary);
    if (!bin) {
        exitCode = -1;
        return {};
    }
    uint64_t sum = 1469598103934665603ull;
    for (std::istreambuf_iterator<char> it(bin), end; it != end; ++it)
        sum = (sum ^ static_cast<unsigned char>(*it)) * 1099511628211ull;
    const fs::path cache = fs::path(CRV_BINARY_DIR) / "test-soundset-cache";
    const fs::path ready = cache / std::to_string(sum);
    std::error_code ec;
    fs::create_directories(cache, ec);
    if (fs::exists(ready / "complete")) {
        exitCode = 0;
        return ready;
    }
    const fs::path fresh = scratchDir(cache, "making");
    if (fresh.empty()) {
        exitCode = -1;
        return {};
    }
    exitCode = runSoundgen(fresh);
    if (exitCode != 0)
        return fresh;
    std::ofstream(fresh / "complete") << "made by soundgen\n";
    fs::rename(fresh, ready, ec);
    if (ec)  // another process got there first with the same set
        fs::remove_all(fresh, ec);
    // Sets made by earlier binaries are of no further use.
    for (const auto &entry : fs::directory_iterator(cache, ec))
        if (entry.path() != ready && entry.path().filename().string().rfind("making-", 0) != 0)
            fs::remove_all(entry.path(), ec);
    return ready;
}

double peakOf(const Decoded &d)
{
    double p = 0;
    for (const auto &ch : d.pcm)
        for (float x : ch)
            p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

double db(double x)
{
    return x <= 1e-12 ? -240.0 : 20.0 * std::log10(x);
}

// The loudness meters' frequency weighting (ITU-R BS.1770: a +4 dB shelf over the upper range, and a high-pass
// under the lowest bass), with its published 48 kHz coefficients; at 44.1 kHz its corners sit about 9 % lower,
// which does not matter for comparing sounds with each other.
std::vector<double> weighted(const std::vector<float> &x)
{
    struct Section {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double run(double in)
        {
            const double out = b0 * in + z1;
            z1 = b1 * in - a1 * out + z2;
            z2 = b2 * in - a2 * out;
            return out;
        }
    };
    Section shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Section highpass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    std::vector<double> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = highpass.run(shelf.run(x[i]));
    return out;
}

// Weighted RMS level in dB: over the loudest 100 ms of a one-shot (shorter sounds count as padded with silence),
// over the whole of a loop.
double levelDb(const Decoded &d, bool loop)
{
    const size_t n = d.frames();
    std::vector<double> power(n, 0.0);
    for (const auto &ch : d.pcm) {
        const std::vector<double> w = weighted(ch);
        for (size_t i = 0; i < n; ++i)
            power[i] += w[i] * w[i];
    }
    if (loop) {
        double sum = 0;
        for (double p : power)
            sum += p;
        return db(std::sqrt(sum / static_cast<double>(n)));
    }
    const size_t win = SAMPLE_RATE / 10;
    double sum = 0, best = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += power[i];
        if (i >= win)
            sum -= power[i - win];
        best = std::max(best, sum);
    }
    return db(std::sqrt(best / static_cast<double>(win)));
}

double rmsDb(const std::vector<float> &x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return db(std::sqrt(sum / static_cast<double>(std::max<size_t>(1, to - from))));
}

// How a loop's end meets its start: the jump from its last sample to its first, over the RMS of the sample-to-sample
// steps in the 20 ms on either side. A loop cut at the wrong point jumps by many such steps; a clean one by about
// one. (The lossy coding leaves each end with its own small error, so the seam is judged against the sound's own
// movement there, not required to be exact.)
double seamRatio(const std::vector<float> &x)
{
    const size_t n = x.size();
    const size_t w = std::min<size_t>(SAMPLE_RATE / 50, n / 2 - 1);
    double step2 = 0;
    for (size_t k = 0; k < w; ++k) {
        const double head = static_cast<double>(x[k + 1]) - x[k];
        const double tail = static_cast<double>(x[n - 1 - k]) - x[n - 2 - k];
        step2 += head * head + tail * tail;
    }
    const double stepRms = std::sqrt(step2 / static_cast<double>(2 * w));
    return std::fabs(static_cast<double>(x[0]) - x[n - 1]) / std::max(stepRms, 1e-9);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The tests' list of the game's sounds (the tone packs of the game's tests are made from it) is soundgen's
// catalogue, name for name, so neither can gain or lose a sound without the other.
TEST(SoundNames, TheGamesListIsSoundgensCatalogue)
{
    std::vector<std::string> catalogue, game = allGameSoundNames();
    for (const sg::Recipe &r : sg::catalogue())
        catalogue.push_back(r.name + ".ogg");
    std::sort(catalogue.begin(), catalogue.end());
    std::sort(game.begin(), game.end());
    EXPECT_EQ(game, catalogue);
}

// The learn-sounds menu has a line for every sound soundgen makes, but the one the game never plays; a line plays
// its sound looped when the sound is one of the loops.
TEST(SoundNames, TheLearnSoundsTableIsTheCatalogueButTheSoundNeverPlayed)
{
    std::set<std::string> catalogue, inTable, loopedInTable;
    for (const sg::Recipe &r : sg::catalogue())
        catalogue.insert(r.name + ".ogg");
    for (const LearnSoundLine &line : learnSoundLines())
        for (const std::string &file : line.files) {
            inTable.insert(file);
            EXPECT_EQ(line.loop == 1, LOOPS.count(file.substr(0, file.size() - 4)) == 1) << line.text;
        }
    std::set<std::string> notInTable;
    for (const std::string &name : catalogue)
        if (!inTable.count(name))
            notInTable.insert(name);
    EXPECT_EQ(notInTable, std::set<std::string>{"copterturn.ogg"});
    for (const std::string &file : inTable)
        EXPECT_TRUE(catalogue.count(file)) << file << " is made by no recipe";
}

// One run of soundgen and its decoded output, shared by every test here.
class SoundSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = sharedSoundSet(exitCode_);
        if (exitCode_ != 0)
            return;
        for (const auto &entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() != ".ogg")
                continue;
            Decoded d;
            std::string error;
            const std::string name = entry.path().stem().string();
            if (decodeFile(entry.path(), d, error))
                sounds_[name] = std::move(d);
            else
                errors_[name] = error;
        }
    }
    void SetUp() override
    {
        ASSERT_EQ(exitCode_, 0) << "soundgen failed (is it built? " << CRV_BINARY_DIR << "/soundgen)";
    }
    static const Decoded &sound(const std::string &name)
    {
        static const Decoded none;
        const auto it = sounds_.find(name);
        return it == sounds_.end() ? none : it->second;
    }

    static inline fs::path dir_;
    static inline int exitCode_ = -1;
    static inline std::map<std::string, Decoded> sounds_;
    static inline std::map<std::string, std::string> errors_;
};

TEST_F(SoundSet, EveryNameTheGameAsksForIsWrittenAndDecodes)
{
    for (const std::string &name : expectedNames()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(errors_.count(name)) << errors_[name];
        ASSERT_TRUE(sounds_.count(name)) << name << ".ogg missing";
        const Decoded &d = sound(name);
        // The game's normal pitch is the file's own rate; the copter's engine is set to 44100 Hz in patrol.
        EXPECT_EQ(d.rate, SAMPLE_RATE);
        EXPECT_TRUE(d.channels == 1 || d.channels == 2);
        EXPECT_GT(d.frames(), static_cast<size_t>(SAMPLE_RATE / 50));
        EXPECT_GT(peakOf(d), 0.05) << "practically silent";
    }
    EXPECT_EQ(sounds_.size() + errors_.size(), expectedNames().size()) << "files the game never asks for";
}

TEST_F(SoundSet, PlacedSoundsAreMono)
{
    // The engine pans only mono sounds; a stereo file would not move with its source.
    for (const std::string &name : placedNames()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sound(name).channels, 1);
    }
}

TEST_F(SoundSet, PeaksStayUnderMinusOneDbfsWithNoOffsetAndCleanEdges)
{
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    for (const auto &[name, d] : sounds_) {
        SCOPED_TRACE(name);
        EXPECT_LE(peakOf(d), ceiling);
        for (const auto &ch : d.pcm) {
            double mean = 0;
            for (float x : ch)
                mean += x;
            mean /= static_cast<double>(ch.size());
            EXPECT_LT(std::fabs(mean), 0.002) << "DC offset";
            if (!LOOPS.count(name)) {
                // A one-shot starts and ends at silence, so neither its start nor its end clicks.
                EXPECT_LT(std::fabs(ch.front()), 0.02);
                EXPECT_LT(std::fabs(ch.back()), 0.02);
            }
        }
    }
}

TEST_F(SoundSet, LoopsJoinWithoutAJump)
{
    for (const std::string &name : LOOPS) {
        const Decoded &d = sound(name);
        ASSERT_GT(d.frames(), static_cast<size_t>(SAMPLE_RATE / 2)) << name;
        for (size_t c = 0; c < d.pcm.size(); ++c) {
            SCOPED_TRACE(name + " channel " + std::to_string(c));
            EXPECT_LT(seamRatio(d.pcm[c]), 2.5);
            // The loop ends where its period ends: the encoder is fed some of the start again after the end, and
            // the stream must stop before it, or the player would hear that moment twice on every turn.
            const auto &x = d.pcm[c];
            const size_t w = 2048;
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < w; ++i) {
                const double head = x[i], tail = x[x.size() - w + i];
                xy += head * tail;
                xx += head * head;
                yy += tail * tail;
            }
            EXPECT_LT(xy / std::sqrt(xx * yy + 1e-30), 0.9) << "the end repeats the start";
        }
    }
}

TEST_F(SoundSet, SeamMeasureCatchesALoopCutShort)
{
    // The seam check above must be able to fail: loops with a smooth, low body (the ambience, the engine), cut short
    // at arbitrary points, mostly jump. (Bright, noisy material hides a cut in its own movement.)
    for (const char *name : {"amb", "copter"}) {
        const auto &x = sound(name).pcm.at(0);
        int jumps = 0;
        for (size_t j = 0; j < 20; ++j) {
            const size_t drop = 501 + j * (x.size() / 40);
            const std::vector<float> cut(x.begin(), x.end() - static_cast<std::ptrdiff_t>(drop));
            jumps += seamRatio(cut) > 2.5 ? 1 : 0;
        }
        EXPECT_GE(jumps, 12) << name;
    }
}

TEST_F(SoundSet, LevelsMatchTheirPeers)
{
    // Sounds heard side by side in play are within a few dB of their group's median, so none jumps out.
    struct Group {
        const char *name;
        std::vector<std::string> members;
        double toleranceDb;
    };
    std::vector<Group> groups = {
        {"steps", {}, 3.0}, {"pains", {}, 4.0}, {"weapon fire", {}, 6.0}, {"hits", {"enemyhit", "enemypush"}, 6.0},
        {"weapon draw", {}, 6.0}, {"placed loops", {"enemy", "copter", "item"}, 4.0},
    };
    for (int i = 1; i <= 5; ++i) {
        groups[0].members.push_back("step" + std::to_string(i));
        groups[1].members.push_back("pain" + std::to_string(i));
    }
    for (int w = 0; w <= 5; ++w) {
        const std::string stem = "weapon" + std::to_string(w);
        groups[2].members.push_back(stem + "fire");
        groups[3].members.push_back(stem + "hit1");
        groups[3].members.push_back(stem + "hit2");
        groups[4].members.push_back(stem + "draw");
    }
    std::vector<double> oneShots;
    for (const Group &g : groups) {
        std::vector<double> levels;
        for (const std::string &name : g.members)
            levels.push_back(levelDb(sound(name), LOOPS.count(name) > 0));
        const double mid = median(levels);
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_NEAR(levels[i], mid, g.toleranceDb) << g.name << ": " << g.members[i];
            if (!LOOPS.count(g.members[i]))
                oneShots.push_back(levels[i]);
        }
    }
    // Across the groups, no one-shot is far louder or quieter than the set as a whole.
    const double all = median(oneShots);
    for (const auto &[name, d] : sounds_) {
        if (LOOPS.count(name))
            continue;
        EXPECT_NEAR(levelDb(d, false), all, 10.0) << name;
    }
    // The beds stay under what happens on top of them: the ambience plays at full volume all game long.
    EXPECT_LT(levelDb(sound("amb"), true), levelDb(sound("enemy"), true) - 3.0);
    EXPECT_LT(levelDb(sound("amb"), true), all - 12.0);
}

TEST_F(SoundSet, RapidFireSoundsEndBeforeTheNextRound)
{
    // The machine gun fires every 100 ms and the copter's gun every 120 ms; a longer sound would be cut off by
    // the next round every time.
    EXPECT_LE(sound("weapon3fire").frames(), static_cast<size_t>(SAMPLE_RATE / 10));
    EXPECT_LE(sound("coptergun").frames(), static_cast<size_t>(SAMPLE_RATE * 12 / 100));
}

TEST_F(SoundSet, WallBumpRingsOnWhereAFootstepIsOver)
{
    // Players mistake a short knock at the board's end for a step: the wall's sound goes on ringing well after
    // every footstep has died away.
    const auto tail = [](const Decoded &d) {
        const auto &x = d.pcm.at(0);
        const size_t from = SAMPLE_RATE / 4, to = std::min(x.size(), static_cast<size_t>(SAMPLE_RATE * 6 / 10));
        return from < to ? rmsDb(x, from, to) : -240.0;
    };
    const double wall = tail(sound("wall"));
    for (int i = 1; i <= 5; ++i)
        EXPECT_GT(wall, tail(sound("step" + std::to_string(i))) + 25.0) << "step" << i;
    EXPECT_GT(wall, levelDb(sound("wall"), false) - 25.0);
}

TEST_F(SoundSet, NoTwoSoundsAreTheSame)
{
    // Every file is its own sound: none is a copy of another, not even within the numbered series.
    std::vector<std::string> names;
    for (const auto &[name, d] : sounds_)
        names.push_back(name);
    for (size_t a = 0; a < names.size(); ++a)
        for (size_t b = a + 1; b < names.size(); ++b) {
            const auto &x = sound(names[a]).pcm.at(0);
            const auto &y = sound(names[b]).pcm.at(0);
            const size_t n = std::min(x.size(), y.size());
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < n; ++i) {
                xy += static_cast<double>(x[i]) * y[i];
                xx += static_cast<double>(x[i]) * x[i];
                yy += static_cast<double>(y[i]) * y[i];
            }
            EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy + 1e-30), 0.9) << names[a] << " and " << names[b];
        }
}

TEST_F(SoundSet, MenuMusicPlaysHalfAMinuteBeforeItRepeats)
{
    const Decoded &m = sound("menumusic");
    EXPECT_GE(m.frames(), static_cast<size_t>(30 * SAMPLE_RATE));
    // It is not one held chord: its level moves with the beat and the phrases.
    const auto &x = m.pcm.at(0);
    std::vector<double> windows;
    for (size_t i = 0; i + SAMPLE_RATE / 10 <= x.size(); i += SAMPLE_RATE / 10)
        windows.push_back(rmsDb(x, i, i + SAMPLE_RATE / 10));
    std::sort(windows.begin(), windows.end());
    EXPECT_GT(windows[windows.size() * 9 / 10] - windows[windows.size() / 10], 3.0);
}

TEST_F(SoundSet, TwoRunsWriteTheSameBytes)
{
    const fs::path other = scratchDir(fs::temp_directory_path(), "crv-soundset");
    ASSERT_FALSE(other.empty());
    ASSERT_EQ(runSoundgen(other), 0);
    for (const std::string &name : expectedNames()) {
        SCOPED_TRACE(name);
        const auto a = readBytes(dir_ / (name + ".ogg"));
        const auto b = readBytes(other / (name + ".ogg"));
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b);
    }
    std::error_code ec;
    fs::remove_all(other, ec);
}

TEST_F(SoundSet, TheGameEngineLoadsEveryFileAtItsOwnRate)
{
    // Through the game's own decoder: every file becomes a sound of the expected shape, and its normal pitch is
    // 44100 Hz, the rate the copter's engine is reset to when it stops chasing.
    ASSERT_TRUE(startLoopbackSound(SAMPLE_RATE));
    for (const std::string &name : expectedNames()) {
        SCOPED_TRACE(name);
        const auto bytes = readBytes(dir_ / (name + ".ogg"));
        const int64_t h = snd_create_from_memory(-1, bytes.data(), static_cast<int64_t>(bytes.size()), 1);
        ASSERT_NE(h, 0);
        SndSoundInfo info{};
        ASSERT_TRUE(snd_inspect(h, info));
        EXPECT_EQ(info.base_frequency, SAMPLE_RATE);
        EXPECT_EQ(info.channels, sound(name).channels);
        EXPECT_EQ(info.frames, static_cast<int64_t>(sound(name).frames()));
        snd_free(h);
    }
    snd_reset_for_tests();
}

TEST_F(SoundSet, BuiltPackHoldsEveryFileAsWritten)
{
    // The build packs soundgen's output into sounds.dat; every name must be in it, byte for byte what soundgen
    // writes (the pack stores or compresses losslessly, and soundgen writes the same bytes on every run).
    const fs::path pack = fs::path(CRV_BINARY_DIR) / "sounds.dat";
    if (!fs::exists(pack))
        GTEST_SKIP() << "no sounds.dat in the build folder (build the `sounds` target)";
    constexpr int64_t packNumber = 7;
    pack_register_codec();
    ASSERT_NE(pack_open(packNumber, pack.string()), 0);
    ASSERT_EQ(pack_examine(packNumber), 1);
    std::map<std::string, int64_t> sizes;
    while (pack_next_entry(packNumber) == 1)
        sizes[pack_entry_name(packNumber)] = pack_entry_size(packNumber, PACK_SIZE_UNPACKED);
    for (const std::string &name : expectedNames()) {
        SCOPED_TRACE(name);
        const auto it = sizes.find(name + ".ogg");
        if (it == sizes.end()) {
            ADD_FAILURE() << name << ".ogg not in sounds.dat";
            continue;
        }
        const auto expected = readBytes(dir_ / (name + ".ogg"));
        ASSERT_EQ(it->second, static_cast<int64_t>(expected.size()));
        std::vector<unsigned char> got(static_cast<size_t>(it->second));
        EXPECT_EQ(pack_unpack_to_memory(packNumber, got.data(), it->second, name + ".ogg"), it->second);
        EXPECT_TRUE(got == expected);
    }
    pack_close(packNumber);
}

}  // namespace
