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
// A file that is not a database, fails the integrity check or holds any schema but exactly the store's own
// table (a trigger, view, index or table of anyone else's included) is renamed aside to
// "<name>.damaged-<UTC timestamp>" (a numbered name if that is taken) and a fresh store starts at the
// original path. Games starting at once on the same damaged file take turns at that, under the folder's
// lock, so none sets aside the fresh file another one has just started.
//
// A file that cannot be written (read-only file or folder, a full disk, locked, an I/O error) is left
// untouched: saving is off for the session. What the file holds is still read, the log says once that
// saving is off and why, and changes are kept in memory.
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
    // Each write changes the values at once and returns whether it reached the file (always true for a
    // store made in memory); on false, LastWriteError() says why and the change holds for the session.
    bool SetInt(std::string_view key, int value);
    bool SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // All keys in byte order.
    std::vector<std::string> Keys() const;

    // The file the values were read from (and writes go to while saving is on); empty for InMemory().
    const std::filesystem::path& FilePath() const { return path_; }
    // Whether writes go to the file.
    bool IsPersistent() const { return database_ != nullptr; }
    // Why writes do not reach the file (a store opened on one that cannot be written); empty while they do,
    // and for a store made in memory on purpose.
    const std::string& SavingOff() const { return savingOff_; }
    // Why the last write did not reach the file; empty when it did.
    const std::string& LastWriteError() const { return lastWriteError_; }

private:
    class Database;  // the SQLite connection and its prepared statements
    using Value = std::variant<int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    SettingsStore(std::filesystem::path path, std::unique_ptr<Database> database, Values values,
                  std::string savingOff);
    // The result of a write that `done` (or not) on the file, with its failure logged.
    bool Saved(bool done, std::string_view what);

    std::filesystem::path path_;
    std::unique_ptr<Database> database_;
    Values values_;
    std::string savingOff_;
    std::string lastWriteError_;
};

}  // namespace engine
