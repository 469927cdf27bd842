// What the game's 5-second save costs the frame it happens in: the settings file read, changed and written as
// saveSettings does, with the flush to the disk on the game's thread (as before) or in the background (as now).
// The folder is $CRV_SAVE_DIR, else the working folder; /dev/shm gives tmpfs. Reports the mean and the longest
// call (max_ms): a call longer than a frame (about 6 ms) is a frame the player feels.
#include "runtime/files.h"
#include "runtime/preferences.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string settingsFile()
{
    const char *dir = std::getenv("CRV_SAVE_DIR");
    return std::string(dir && *dir ? dir : ".") + "/crv-bench-save-" + std::to_string(getpid()) + ".ini";
}

void save(benchmark::State &state, bool inBackground)
{
    const std::string path = settingsFile();
    double longest = 0;
    int64_t playtime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (fileSize(path) == -1)
            createPreferences(path);
        else
            openPreferences(path);
        writePreferenceInt("playtime", ++playtime);
        if (inBackground)
            closePreferencesInBackground();
        else
            closePreferences();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, ms);
        state.PauseTiming();
        preferences_wait();   // the next save starts as the game's would, 5 s later: with the last one done
        state.ResumeTiming();
    }
    state.counters["max_ms"] = longest;
    unlink(path.c_str());
}

void BM_SaveFlushOnTheGameThread(benchmark::State &state)
{
    save(state, false);
}
BENCHMARK(BM_SaveFlushOnTheGameThread)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SaveFlushInTheBackground(benchmark::State &state)
{
    save(state, true);
}
BENCHMARK(BM_SaveFlushInTheBackground)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
