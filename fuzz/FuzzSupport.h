#pragma once
// What the fuzz targets share: one engine with every engine and game type registered, a scratch folder
// for the files a target writes, and the checks that turn a broken promise into a crash libFuzzer keeps.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace engine {
class Engine;
class TypeRegistry;
}  // namespace engine

namespace fuzz {

// The engine the targets load into: every engine system installed, an in-memory settings store, the log
// captured and quiet. Made on first use and kept for the whole run.
engine::Engine& SharedEngine();
// All engine and game component types, as the game registers them.
const engine::TypeRegistry& Registry();

// A folder of this process's own below $TMPDIR (or /tmp), removed when the process ends.
const std::filesystem::path& ScratchDir();
void WriteFile(const std::filesystem::path& file, const uint8_t* data, std::size_t size);

// The source tree's content folder.
std::string ContentDir();

// Prints the reason and the captured log, then aborts so that libFuzzer saves the input.
[[noreturn]] void Fail(std::string_view why);
inline void Require(bool condition, std::string_view why) {
    if (!condition) Fail(why);
}

// The error lines logged since the last call (and forgets them).
std::vector<std::string> TakeErrors();

// Every problem names the file it is about, then a place in it (an object path, a field, a line and
// column): "<file>: <place>...". A problem may instead be about a prefab file below `prefabDir` that the
// file holds (empty: none), named the same way anywhere in the message. Each problem must also have been
// logged as an error.
void RequireProblemsNameFileAndPlace(const std::vector<std::string>& problems, const std::string& file,
                                     const std::vector<std::string>& loggedErrors, const std::string& prefabDir = {});

}  // namespace fuzz
