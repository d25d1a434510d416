#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The game's persistent key-value store of integers and strings ("player prefs").
//
// Reads are served from a map loaded when the store opens. Every write goes to SQLite before the call
// returns, as one autocommit statement (one transaction) in WAL mode with synchronous=FULL: FULL syncs the
// WAL on every commit, so a write that returned survives a crash or power cut (NORMAL would only keep the
// file consistent and could lose the last commits). A write that fails (disk full, locked past the busy
// timeout) is logged; the in-memory value stays and the game goes on.
//
// A key holds one type. Writing it with the other type replaces type and value; reading it as the other
// type gives the absent value (0, "" or the caller's default).
//
// A file that is not a database, fails the integrity check or holds another schema is renamed aside to
// "<name>.damaged-<UTC timestamp>" (a numbered name if that is taken) and a fresh store starts at the
// original path. A file that cannot be opened for other reasons (locked, no permission, I/O error) is left
// untouched and the store keeps its values in memory for the session.
//
// Everything runs on the main thread. Several stores (or processes) may share one file safely; each reads
// its own map, so it sees the others' writes only when opened again.
class SettingsStore {
public:
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
    static constexpr const char* kFileName = "settings.db";

    // Opens (creating it and its directory if needed) the store at `path`. Never fails: problems are
    // logged and the store falls back as described above. `busyTimeout` bounds the wait for another
    // connection's lock on open and on each write.
    static std::unique_ptr<SettingsStore> OpenFile(const std::filesystem::path& path,
                                                   std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
    // A store without a file, for tests and tools.
    static std::unique_ptr<SettingsStore> InMemory();

    // $XDG_DATA_HOME/schoolday/, else ~/.local/share/schoolday/, else ./.schoolday/ when HOME is unset.
    static std::filesystem::path DefaultDirectory();
    // DefaultDirectory() / kFileName.
    static std::filesystem::path DefaultFilePath();

    // The process-wide store game code reads and writes. An in-memory store is made on first use when none
    // was set. The reference is valid until the next SetCurrent.
    static SettingsStore& Current();
    // Replaces (and closes) the current store; nullptr drops it so the next Current() makes a fresh one.
    static void SetCurrent(std::unique_ptr<SettingsStore> store);

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    ~SettingsStore();

    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // All keys in byte order.
    std::vector<std::string> Keys() const;

    // The file writes go to; empty when the store keeps its values in memory only.
    const std::filesystem::path& FilePath() const { return path_; }
    bool IsPersistent() const { return database_ != nullptr; }

private:
    class Database;  // the SQLite connection and its prepared statements
    using Value = std::variant<int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    SettingsStore(std::filesystem::path path, std::unique_ptr<Database> database, Values values);
    void LogWriteFailure(std::string_view what) const;

    std::filesystem::path path_;
    std::unique_ptr<Database> database_;
    Values values_;
};

}  // namespace engine
