// Reads are meant to be free enough to call every frame; writes pay for one synced commit each; opening
// pays for the integrity check and the load.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;

// A scratch folder removed when the benchmark ends.
class ScratchDir {
public:
    // mkdtemp overwrites the six X characters in the buffer it is given, hence the mutable string.
    // path_ is set only on success, so an empty path() tells the benchmarks that there is no
    // folder to work in.
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "schoolday-settings-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, or while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void Fill(SettingsStore& store, int keys) {
    for (int i = 0; i < keys; ++i) store.SetInt(fmt::format("key{}", i), i);
}

void BM_GetInt(benchmark::State& state) {
    auto store = SettingsStore::InMemory();
    Fill(*store, static_cast<int>(state.range(0)));
    // The key sits in the middle of the filled range (key16 of 32, key512 of 1,024), so the read
    // finds a stored value. It is formatted before the loop to keep that cost out of the timing.
    const std::string key = fmt::format("key{}", state.range(0) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key));
}
BENCHMARK(BM_GetInt)->Arg(32)->Arg(1024);

void BM_SetIntDurable(benchmark::State& state) {
    ScratchDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    // Declared after dir, so the store is destroyed before its folder is removed.
    auto store = SettingsStore::OpenFile(dir.path() / "settings.db");
    int value = 0;
    // The value grows each time, so no write repeats the number already stored.
    for (auto _ : state) store->SetInt("TotalScore", ++value);
    if (!store->IsPersistent()) state.SkipWithError("the store fell back to memory");
}
BENCHMARK(BM_SetIntDurable)->Unit(benchmark::kMicrosecond);

void BM_OpenFile(benchmark::State& state) {
    ScratchDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const fs::path file = dir.path() / "settings.db";
    // The temporary store ends with this statement, so the file is filled before the timed loop
    // opens it again.
    Fill(*SettingsStore::OpenFile(file), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The store lives for one iteration, so its destruction is timed together with the
        // opening.
        auto store = SettingsStore::OpenFile(file);
        benchmark::DoNotOptimize(store->HasKey("key0"));
    }
}
BENCHMARK(BM_OpenFile)->Arg(32)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
