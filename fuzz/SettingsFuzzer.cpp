// A damaged settings file: the bytes are written as the store's file and the store is opened on it. It must
// always come up: on the file when the file is a sound store (and then keep a write across a reopen), else
// with the file set aside untouched and a fresh store, or in memory with an error naming the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "engine/SettingsStore.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {
bool SameBytes(const fs::path& file, const uint8_t* data, std::size_t size) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() == size && (size == 0 || bytes.compare(0, size, reinterpret_cast<const char*>(data), size) == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::SharedEngine();
    const fs::path dir = fuzz::ScratchDir() / "settings";
    std::error_code ec;
    fs::remove_all(dir, ec);
    const fs::path file = dir / engine::SettingsStore::kFileName;
    fuzz::WriteFile(file, data, size);
    engine::Log::Clear();

    {
        std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::OpenFile(file);
        fuzz::Require(store != nullptr, "OpenFile gave no store");
        const std::vector<std::string> errors = fuzz::TakeErrors();
        for (const std::string& error : errors)
            fuzz::Require(error.find(file.string()) != std::string::npos, "an error does not name the file: " + error);

        bool setAside = false;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("settings.db.damaged-", 0) != 0 || name.find("-wal") != std::string::npos ||
                name.find("-shm") != std::string::npos || name.find("-journal") != std::string::npos)
                continue;
            setAside = true;
            fuzz::Require(SameBytes(entry.path(), data, size), "the damaged file was changed before it was set aside");
        }
        if (setAside) fuzz::Require(!errors.empty(), "a file was set aside without a message");
        if (!store->IsPersistent()) {
            fuzz::Require(!errors.empty(), "the store fell back to memory without a message");
            return 0;
        }
        for (const std::string& key : store->Keys()) (void)store->GetString(key, store->GetInt(key) == 0 ? "" : "x");
        store->SetInt("Level", 7);
        store->SetString("PlayerName", "Tina");
        // A write the file refused (damage the integrity check cannot see) is logged and kept in memory only.
        if (!fuzz::TakeErrors().empty()) return 0;
    }
    std::unique_ptr<engine::SettingsStore> again = engine::SettingsStore::OpenFile(file);
    fuzz::Require(again->IsPersistent(), "a store that opened once did not open again");
    fuzz::Require(again->GetInt("Level") == 7 && again->GetString("PlayerName") == "Tina",
                  "writes to an opened store were lost on reopening");
    engine::Log::Clear();
    return 0;
}
