#include "SettingsStore.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Marks a file as this game's settings ("SCHD"), so a foreign database at the path is recognised as such.
constexpr int kApplicationId = 0x53434844;
// Written to user_version when the table is created and compared on every opening; a file with
// another number is treated as damaged and set aside, so raising it without a migration step
// starts users on empty settings.
constexpr int kSchemaVersion = 1;

// STRICT with ANY keeps each value's own type, so an integer stays an integer and "5" stays text.
constexpr const char* kCreateTable =
    "CREATE TABLE settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value ANY NOT NULL CHECK (typeof(value) IN ('integer', 'text'))"
    ") STRICT, WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, value FROM settings";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteOne = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

// The kind of failure decides what OpenFile does: Damaged moves the file away and tries once more,
// Unavailable leaves the file alone and falls back to memory.
enum class Failure { None, Damaged, Unavailable };

struct CloseConnection {
    // The v2 close tolerates statements that are still open and finishes closing when the last of
    // them is finalized.
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

bool IsDamage(int rc) {
    // The low byte of an extended code is its primary code: 267, a special case of corruption,
    // gives 11, which is SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The connection's message when it belongs to this code, else the generic text of the code.
std::string Describe(sqlite3* db, int rc) {
    const char* text = (db != nullptr && sqlite3_extended_errcode(db) == rc) ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return fmt::format("{} (SQLite code {})", text, rc);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The byte count is asked for after the text, so it measures the UTF-8 form, and text
    // containing zero bytes is kept whole. A null pointer becomes an empty string.
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

int Prepare(sqlite3* db, const char* sql, Statement& out, unsigned flags = 0) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    // Ownership is taken whatever the result; a failed prepare leaves raw null, so out ends up
    // empty.
    out.reset(raw);
    return rc;
}

struct Schema {
    int applicationId = 0;
    int version = 0;
    int objects = 0;
    // All three must be zero: a database that has tables but carries no marks belongs to someone
    // else and must not be taken for a new file.
    bool Empty() const { return applicationId == 0 && version == 0 && objects == 0; }
};

// One statement, so the three values come from one snapshot even while another process creates the table.
int ReadSchema(sqlite3* db, Schema& schema) {
    Statement statement;
    int rc = Prepare(db,
                     "SELECT (SELECT application_id FROM pragma_application_id),"
                     " (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)",
                     statement);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement.get());
    // The query yields exactly one row, so ending without one is turned into an error; SQLITE_DONE
    // passed on as it is would not describe a failure.
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    schema.applicationId = sqlite3_column_int(statement.get(), 0);
    schema.version = sqlite3_column_int(statement.get(), 1);
    schema.objects = sqlite3_column_int(statement.get(), 2);
    return SQLITE_OK;
}

// Empty when the file holds this game's settings or nothing yet.
std::string SchemaProblem(const Schema& schema) {
    if (schema.Empty() || (schema.applicationId == kApplicationId && schema.version == kSchemaVersion)) return {};
    return fmt::format("not a settings file of this version (application_id {:#x}, user_version {})",
                       static_cast<std::uint32_t>(schema.applicationId), schema.version);
}

// The file's schema must be exactly the one table this code creates: a trigger, view, index or table of
// anyone else's would run or change things behind the store's back (a trigger can delete every write, or
// recurse until the first save hangs). Empty when it is; else the first object that does not belong.
int ForeignObject(sqlite3* db, std::string& problem) {
    Statement statement;
    int rc = Prepare(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid", statement);
    if (rc != SQLITE_OK) return rc;
    bool ownTable = false;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const std::string type = ColumnText(statement.get(), 0), name = ColumnText(statement.get(), 1);
        const bool own = !ownTable && type == "table" && name == "settings" &&
                         ColumnText(statement.get(), 2) == "settings" && ColumnText(statement.get(), 3) == kCreateTable;
        if (own) {
            ownTable = true;
        } else if (problem.empty()) {
            problem = name == "settings" && type == "table" ? std::string("the settings table is not the game's own")
                                                            : fmt::format("a foreign {} \"{}\"", type, name);
        }
    }
    if (rc != SQLITE_DONE) return rc;
    if (problem.empty() && !ownTable) problem = "no settings table";
    if (!problem.empty()) problem = fmt::format("wrong schema: {}", problem);
    return SQLITE_OK;
}

bool Taken(const fs::path& path) {
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling symbolic link counts as taken and
    // is not overwritten by a rename.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Moves a damaged file (and the journal files that belong to it) to "<name>.damaged-<stamp>[-n]".
std::optional<fs::path> SetAside(const fs::path& path, std::string& error) {
    const std::string base = fmt::format("{}.damaged-{:%Y%m%d-%H%M%S}", path.string(), fmt::gmtime(std::time(nullptr)));
    fs::path aside = base;
    // A rename can replace an existing file, so a free name is searched first. If the stamped name
    // exists, the next tries end in "-2" and then "-3".
    for (int n = 2; Taken(aside); ++n) aside = fmt::format("{}-{}", base, n);

    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    // The journal files belong to the damaged file: they go with it, so the aside copy stays whole and
    // nothing of it lingers next to the fresh file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path side = path.string() + suffix;
        if (!Taken(side)) continue;
        fs::rename(side, aside.string() + suffix, ec);
        // A side file that cannot be moved is deleted instead, since SQLite could otherwise apply
        // it to the fresh database. The remove call overwrites ec, so the second test sees only
        // whether that last attempt failed.
        if (ec) fs::remove(side, ec);
        if (ec) {
            error = fmt::format("moved it to {} but could not clear {}: {}", aside.string(), side.string(), ec.message());
            return std::nullopt;
        }
    }
    return aside;
}

// Holds the settings folder's lock while a damaged file is looked at again and set aside, so that games
// starting at once on the same damaged file take turns: the first sets it aside and starts the fresh file,
// the others then find that fresh file and open it. Without a lock to be had (a file system without flock)
// the store goes on unlocked.
class FolderLock {
public:
    FolderLock(const fs::path& folder, std::chrono::milliseconds timeout) {
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(1000));
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// "file:" URI of a path, for opening with URI parameters.
std::string FileUri(const fs::path& path, std::string_view parameters) {
    std::string uri = "file:";
    std::error_code ec;
    fs::path whole = fs::absolute(path, ec);
    if (ec) whole = path;
    for (const unsigned char c : whole.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) uri += static_cast<char>(c);
        else uri += fmt::format("%{:02X}", c);
    }
    return fmt::format("{}?{}", uri, parameters);
}

// How far a connection is trusted: nothing in the file may run code of its own (triggers, views), and
// the schema can only change through the statements here.
void Harden(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

}  // namespace

class SettingsStore::Database {
public:
    struct Opened {
        std::unique_ptr<Database> database;
        Values values;
        Failure failure = Failure::None;
        std::string reason;
        int rc = SQLITE_OK;  // the SQLite code of the failure, when it was one
    };

    // Opens the file for reading and writing, creating the table in a new file.
    static Opened Open(const fs::path& path, std::chrono::milliseconds busyTimeout);
    // Only reads the values of a file that cannot be written (no database in the result). `immutable`
    // reads the main file as it lies, for a file whose journal files cannot even be made.
    static Opened Read(const fs::path& path, std::chrono::milliseconds busyTimeout, bool immutable);

    // A bind error is handed to Finish instead of returning early, so the statement is reset and
    // the error recorded in one place.
    bool Upsert(std::string_view key, const Value& value) {
        sqlite3_stmt* statement = upsert_.get();
        int rc = BindText(statement, 1, key);
        if (rc == SQLITE_OK) {
            if (const int* number = std::get_if<int>(&value)) rc = sqlite3_bind_int(statement, 2, *number);
            else rc = BindText(statement, 2, std::get<std::string>(value));
        }
        return Finish(statement, rc);
    }
    bool Delete(std::string_view key) {
        sqlite3_stmt* statement = deleteOne_.get();
        return Finish(statement, BindText(statement, 1, key));
    }
    bool DeleteAll() { return Finish(deleteAll_.get(), SQLITE_OK); }
    const std::string& LastError() const { return lastError_; }

private:
    Database(Connection db, Statement upsert, Statement deleteOne, Statement deleteAll)
        : db_(std::move(db)), upsert_(std::move(upsert)), deleteOne_(std::move(deleteOne)), deleteAll_(std::move(deleteAll)) {}

    // The steps both ways of opening share: the integrity check, the schema, the values.
    class Opening;

    static int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
        // SQLite takes the length as an int, so longer text is refused before the cast could wrap.
        if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
        // An empty view may have no data pointer, which SQLite would bind as NULL.
        return sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }

    // Runs a bound statement as its own (autocommit) transaction and readies it for the next use.
    bool Finish(sqlite3_stmt* statement, int rc) {
        if (rc == SQLITE_OK) rc = sqlite3_step(statement);
        const bool done = rc == SQLITE_DONE;
        // The message is captured before the reset, while the connection still describes the
        // failed step. On success lastError_ keeps its old text, so it means something only right
        // after a false return.
        if (!done) lastError_ = Describe(db_.get(), rc);
        // A statement must be reset before it can be bound again, after failures too; clearing the
        // bindings then releases the copied key and value.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return done;
    }

    Connection db_;  // declared first so the statements are finalized before it closes
    Statement upsert_;
    Statement deleteOne_;
    Statement deleteAll_;
    std::string lastError_;
};

class SettingsStore::Database::Opening {
public:
    Opening(const fs::path& path, Opened& out) : path_(path), out_(out) {}

    bool Connect(const std::string& name, int flags, std::chrono::milliseconds busyTimeout) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
        db.reset(raw);  // SQLite may hand back a handle even when opening failed
        if (rc != SQLITE_OK) return FailRc(rc, "open");
        Harden(db.get());
        sqlite3_busy_timeout(db.get(),
                             static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(busyTimeout.count(), 0, INT_MAX)));
        return true;
    }

    bool Fail(Failure failure, std::string reason) {
        out_.failure = failure;
        out_.reason = std::move(reason);
        out_.values.clear();
        // Leave a damaged file exactly as found: no checkpoint into it when the connection closes.
        if (db) sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return false;
    }
    bool FailRc(int rc, std::string_view step) {
        out_.rc = rc;
        return Fail(IsDamage(rc) ? Failure::Damaged : Failure::Unavailable,
                    fmt::format("{}: {}", step, Describe(db.get(), rc)));
    }

    bool CheckIntegrity() {
        Statement check;
        int rc = ::engine::Prepare(db.get(), "PRAGMA integrity_check", check);
        if (rc != SQLITE_OK) return FailRc(rc, "integrity check");
        std::string problem;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            std::string line = ColumnText(check.get(), 0);
            if (line != "ok" && problem.empty()) problem = std::move(line);
        }
        if (rc != SQLITE_DONE) return FailRc(rc, "integrity check");
        if (!problem.empty()) return Fail(Failure::Damaged, fmt::format("integrity check: {}", problem));
        return true;
    }

    // Reads the schema and refuses any but the game's own (or none yet).
    bool CheckSchema() {
        if (const int rc = ReadSchema(db.get(), schema); rc != SQLITE_OK) return FailRc(rc, "schema");
        if (std::string problem = SchemaProblem(schema); !problem.empty()) return Fail(Failure::Damaged, std::move(problem));
        if (schema.Empty()) return true;
        std::string problem;
        if (const int rc = ForeignObject(db.get(), problem); rc != SQLITE_OK) return FailRc(rc, "schema");
        if (!problem.empty()) return Fail(Failure::Damaged, std::move(problem));
        return true;
    }

    bool Prepare(const char* sql, Statement& statement, unsigned flags = 0) {
        const int rc = ::engine::Prepare(db.get(), sql, statement, flags);
        if (rc == SQLITE_OK) return true;
        if (rc == SQLITE_ERROR) return Fail(Failure::Damaged, fmt::format("wrong schema: {}", Describe(db.get(), rc)));
        return FailRc(rc, "prepare");
    }

    bool ReadValues() {
        Statement select;
        if (!Prepare(kSelectAll, select)) return false;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            std::string key = ColumnText(select.get(), 0);
            switch (sqlite3_column_type(select.get(), 1)) {
                case SQLITE_INTEGER: {
                    const sqlite3_int64 number = sqlite3_column_int64(select.get(), 1);
                    if (number < INT_MIN || number > INT_MAX) {
                        Log::Errorf("SettingsStore: {}: \"{}\" holds {}, which does not fit an int; ignored",
                                    path_.string(), key, number);
                        break;
                    }
                    out_.values.insert_or_assign(std::move(key), Value{static_cast<int>(number)});
                    break;
                }
                case SQLITE_TEXT: out_.values.insert_or_assign(std::move(key), Value{ColumnText(select.get(), 1)}); break;
                default:
                    Log::Errorf("SettingsStore: {}: \"{}\" holds neither an int nor a string; ignored", path_.string(),
                                key);
            }
        }
        if (rc != SQLITE_DONE) return FailRc(rc, "reading");
        return true;
    }

    Connection db;
    Schema schema;

private:
    const fs::path& path_;
    Opened& out_;
};

SettingsStore::Database::Opened SettingsStore::Database::Open(const fs::path& path,
                                                              std::chrono::milliseconds busyTimeout) {
    Opened out;
    Opening o(path, out);
    if (!o.Connect(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyTimeout)) return out;
    if (sqlite3_db_readonly(o.db.get(), "main") == 1) {
        o.Fail(Failure::Unavailable, "the file is read-only");
        return out;
    }
    // Everything below that changes the file waits until it is known to be ours (or empty), so a file that
    // is set aside stays exactly as it was found.
    if (!o.CheckIntegrity() || !o.CheckSchema()) return out;

    Statement upsert, deleteOne, deleteAll;
    // A table that lacks the expected columns or key fails to prepare with a plain SQLITE_ERROR.
    auto prepareAll = [&] {
        return o.Prepare(kUpsert, upsert, SQLITE_PREPARE_PERSISTENT) &&
               o.Prepare(kDeleteOne, deleteOne, SQLITE_PREPARE_PERSISTENT) &&
               o.Prepare(kDeleteAll, deleteAll, SQLITE_PREPARE_PERSISTENT);
    };
    if (!o.schema.Empty() && !prepareAll()) return out;

    {
        // Switching a new file to WAL needs a moment alone with it and does not wait through the busy handler,
        // so another process opening the same new file at once is waited out here.
        Statement mode;
        int rc = ::engine::Prepare(o.db.get(), "PRAGMA journal_mode = WAL", mode);
        const auto deadline = std::chrono::steady_clock::now() + busyTimeout;
        while (rc == SQLITE_OK && ((rc = sqlite3_step(mode.get())) & 0xff) == SQLITE_BUSY &&
               std::chrono::steady_clock::now() < deadline) {
            sqlite3_reset(mode.get());
            sqlite3_sleep(5);
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_ROW) {
            o.FailRc(rc, "journal mode");
            return out;
        }
        // Without WAL (e.g. a file system without shared memory) the rollback journal is still durable.
        if (const std::string name = ColumnText(mode.get(), 0); name != "wal")
            Log::Warningf("SettingsStore: {} runs in journal mode \"{}\" instead of WAL", path.string(), name);
    }
    if (const int rc = sqlite3_exec(o.db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        o.FailRc(rc, "synchronous mode");
        return out;
    }

    if (o.schema.Empty()) {
        // Checking again and creating in one write transaction lets two processes open a new file at once.
        int rc = sqlite3_exec(o.db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            o.FailRc(rc, "schema");
            return out;
        }
        if (!o.CheckSchema()) return out;  // the connection's close rolls the transaction back
        if (o.schema.Empty()) {
            const std::string create = fmt::format("{}; PRAGMA application_id = {}; PRAGMA user_version = {}",
                                                   kCreateTable, kApplicationId, kSchemaVersion);
            rc = sqlite3_exec(o.db.get(), create.c_str(), nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(o.db.get(), "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            o.FailRc(rc, "creating the table");
            return out;
        }
        if (!prepareAll()) return out;
    }

    if (!o.ReadValues()) return out;
    out.database.reset(new Database(std::move(o.db), std::move(upsert), std::move(deleteOne), std::move(deleteAll)));
    return out;
}

SettingsStore::Database::Opened SettingsStore::Database::Read(const fs::path& path,
                                                              std::chrono::milliseconds busyTimeout, bool immutable) {
    Opened out;
    Opening o(path, out);
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    if (!o.Connect(FileUri(path, immutable ? "mode=ro&immutable=1" : "mode=ro"), flags, busyTimeout)) return out;
    if (!o.CheckIntegrity() || !o.CheckSchema()) return out;
    if (!o.schema.Empty() && !o.ReadValues()) return out;
    return out;
}

SettingsStore::SettingsStore(fs::path path, std::unique_ptr<Database> database, Values values, std::string savingOff)
    : path_(std::move(path)), database_(std::move(database)), values_(std::move(values)), savingOff_(std::move(savingOff)) {}

// Defined here because destroying the unique_ptr needs the full Database type, which exists only
// in this source file.
SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore({}, nullptr, {}, {}));
}

std::unique_ptr<SettingsStore> SettingsStore::OpenFile(const fs::path& path, std::chrono::milliseconds busyTimeout) {
    // Saving is off: said once, here, with what was read; every later write answers with the same reason.
    auto savingOff = [&path](std::string why, Values values, bool read) {
        Log::Errorf("SettingsStore: saving is off: {}; {}, and changes are kept in memory for this session only", why,
                    read ? fmt::format("read {} saved value{} from {}", values.size(), values.size() == 1 ? "" : "s",
                                       path.string())
                         : std::string("nothing saved could be read"));
        return std::unique_ptr<SettingsStore>(new SettingsStore(path, nullptr, std::move(values), std::move(why)));
    };
    if (path.empty()) return savingOff("no settings file path was given", {}, false);
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec && !fs::is_directory(path.parent_path()))
            return savingOff(fmt::format("cannot create the directory {}: {}", path.parent_path().string(), ec.message()),
                             {}, false);
    }

    Database::Opened opened = Database::Open(path, busyTimeout);
    if (opened.failure == Failure::Damaged) {
        // Another game may be starting on the same damaged file right now: one at a time, and only what is
        // still damaged once the lock is ours is set aside (never the fresh file another game just made).
        const FolderLock lock(path.parent_path(), busyTimeout);
        opened = Database::Open(path, busyTimeout);
        if (opened.failure == Failure::Damaged) {
            std::string error;
            const std::optional<fs::path> aside = SetAside(path, error);
            if (!aside)
                return savingOff(fmt::format("{} is damaged ({}) and could not be moved aside: {}", path.string(),
                                             opened.reason, error),
                                 {}, false);
            Log::Errorf("SettingsStore: {} is damaged ({}); moved it to {} and started a fresh settings file",
                        path.string(), opened.reason, aside->string());
            opened = Database::Open(path, busyTimeout);
        }
    }
    if (opened.failure == Failure::Unavailable) {
        // The file cannot be written (read-only file or folder, a full disk, locked): what it holds is read all
        // the same, so the player's progress is there for the session.
        const std::string why = fmt::format("cannot write {}: {}", path.string(), opened.reason);
        Database::Opened read = Database::Read(path, busyTimeout, false);
        const int primary = read.rc & 0xff;
        // Not even its journal files can be made: the main file is read as it lies. (A file another
        // connection holds locked is not read behind its back.)
        if (read.failure == Failure::Unavailable && primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
            read = Database::Read(path, busyTimeout, true);
        if (read.failure == Failure::None) return savingOff(why, std::move(read.values), true);
        return savingOff(fmt::format("{}; reading it failed too: {}", why, read.reason), {}, false);
    }
    if (opened.failure != Failure::None)
        return savingOff(fmt::format("cannot open {}: {}", path.string(), opened.reason), {}, false);
    return std::unique_ptr<SettingsStore>(new SettingsStore(path, std::move(opened.database), std::move(opened.values), {}));
}

// Tries XDG_DATA_HOME, then HOME, then a directory relative to the working directory. A variable
// that is set but empty counts as unset.
fs::path SettingsStore::DefaultDirectory() {
    // Relative XDG paths are invalid by the base-directory convention and are ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "schoolday";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share" / "schoolday";
    return fs::path(".schoolday");
}

fs::path SettingsStore::DefaultFilePath() { return DefaultDirectory() / kFileName; }

namespace {
// A static inside a function is created on first use, so the slot is ready even when called during
// the start-up of other globals.
std::unique_ptr<SettingsStore>& CurrentSlot() {
    static std::unique_ptr<SettingsStore> slot;
    return slot;
}
}  // namespace

SettingsStore& SettingsStore::Current() {
    std::unique_ptr<SettingsStore>& slot = CurrentSlot();
    // Without a store set beforehand, settings work but are not saved.
    if (!slot) slot = InMemory();
    return *slot;
}

// The previous store is destroyed here, so references obtained from Current() must not be kept
// across this call. Passing null makes the next Current() create an empty store in memory.
void SettingsStore::SetCurrent(std::unique_ptr<SettingsStore> store) { CurrentSlot() = std::move(store); }

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // No conversion takes place: a key holding the text "5" gives the default here, just as
    // GetString gives its default for a key holding a number.
    const int* number = std::get_if<int>(&it->second);
    return number != nullptr ? *number : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* text = std::get_if<std::string>(&it->second);
    return text != nullptr ? *text : std::string(defaultValue);
}

// True for either type, so it does not promise that GetInt or GetString will find a value of its
// own kind.
bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<std::string> SettingsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

// Every write runs even when memory already holds the value: another store on the file may have changed it.
bool SettingsStore::SetInt(std::string_view key, int value) {
    const auto it = values_.insert_or_assign(std::string(key), Value{value}).first;
    return Saved(!database_ || database_->Upsert(key, it->second), fmt::format("save \"{}\"", key));
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    const auto it = values_.insert_or_assign(std::string(key), Value{std::string(value)}).first;
    return Saved(!database_ || database_->Upsert(key, it->second), fmt::format("save \"{}\"", key));
}

bool SettingsStore::DeleteKey(std::string_view key) {
    const bool done = !database_ || database_->Delete(key);
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
    return Saved(done, fmt::format("delete \"{}\"", key));
}

bool SettingsStore::DeleteAll() {
    values_.clear();
    return Saved(!database_ || database_->DeleteAll(), "delete all keys");
}

bool SettingsStore::Saved(bool done, std::string_view what) {
    if (!savingOff_.empty()) {
        lastWriteError_ = savingOff_;  // said once when the store opened
        return false;
    }
    if (done) {
        lastWriteError_.clear();
        return true;
    }
    lastWriteError_ = database_->LastError();
    Log::Errorf("SettingsStore: could not {} in {}: {}; the change holds for this session only", what, path_.string(),
                lastWriteError_);
    return false;
}

}  // namespace engine
