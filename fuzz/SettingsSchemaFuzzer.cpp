// A sound settings file with progress in it, then changed by another program: the input picks the values
// written and a list of schema changes (triggers of every kind, views, indexes, tables, another definition of
// the settings table, other pragmas), run on the file through a connection of its own. Then the store opens
// on it. What must hold:
// - the file's schema differs from the one the store made (every object, the application id and the version,
//   compared as the changes left them): it is set aside untouched, with a message naming the file, and a
//   fresh empty store starts;
// - else the store opens on the file and reads exactly the values written;
// - either way the store's writes return saved, nothing in the file runs (a trigger that never ends would
//   hang here), and a reopen reads exactly what was written.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "engine/SettingsStore.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

using Value = std::variant<int, std::string>;
using Values = std::map<std::string, Value>;

// The store's own table, as it creates it.
constexpr const char* kOwnTable =
    "CREATE TABLE settings ( key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL CHECK (typeof(value) IN ('integer', "
    "'text'))) STRICT, WITHOUT ROWID";

struct Change {
    const char* sql;     // "%k" is replaced by a key of the input's, "%n" by a name, "%own" by the store's table
    bool alone = false;  // runs outside a transaction (a journal mode, VACUUM)
};

// What another program could leave in the file.
const Change kChanges[] = {
    {"CREATE TRIGGER %n AFTER INSERT ON settings BEGIN DELETE FROM settings WHERE key = new.key; END"},
    {"CREATE TRIGGER %n BEFORE INSERT ON settings BEGIN SELECT RAISE(IGNORE); END"},
    {"CREATE TRIGGER %n BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'no'); END"},
    {"CREATE TRIGGER %n AFTER UPDATE ON settings BEGIN UPDATE settings SET value = 0 WHERE key = new.key; END"},
    {"CREATE TRIGGER %n AFTER DELETE ON settings BEGIN INSERT INTO settings VALUES ('%k', 1); END"},
    {"CREATE TRIGGER %n BEFORE INSERT ON settings BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS"
     " (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END"},
    {"CREATE TRIGGER %n AFTER INSERT ON settings WHEN new.key = '%k' BEGIN DELETE FROM settings; END"},
    {"CREATE VIEW %n AS SELECT * FROM settings"},
    {"CREATE VIEW settings_%n AS SELECT key FROM settings WHERE key = '%k'"},
    {"CREATE INDEX %n ON settings (value)"},
    {"CREATE UNIQUE INDEX %n ON settings (key, value)"},
    {"CREATE INDEX %n ON settings (length(key)) WHERE key > '%k'"},
    {"CREATE TABLE %n (x)"},
    {"CREATE TABLE %n (key TEXT PRIMARY KEY, value) WITHOUT ROWID"},
    {"CREATE TABLE %n AS SELECT * FROM settings"},
    {"ANALYZE"},
    {"PRAGMA user_version = 2"},
    {"PRAGMA application_id = 1"},
    {"ALTER TABLE settings ADD COLUMN extra INTEGER"},
    {"ALTER TABLE settings RENAME TO moved"},
    {"ALTER TABLE settings RENAME TO moved; ALTER TABLE moved RENAME TO settings"},
    {"CREATE TABLE copy AS SELECT * FROM settings; DROP TABLE settings; CREATE TABLE settings (key TEXT PRIMARY KEY"
     " NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID; INSERT INTO settings SELECT * FROM copy; DROP TABLE copy"},
    {"CREATE TABLE copy AS SELECT * FROM settings; DROP TABLE settings; CREATE TABLE settings (key TEXT PRIMARY KEY"
     " NOT NULL, value NOT NULL); INSERT INTO settings SELECT * FROM copy; DROP TABLE copy"},
    // These leave the schema the store's own (or make it so again).
    {"PRAGMA journal_mode = DELETE", true},
    {"PRAGMA journal_mode = WAL", true},
    {"PRAGMA user_version = 1"},
    {"VACUUM", true},
    {"CREATE TEMP TABLE %n (x)"},
    {"CREATE TABLE copy AS SELECT * FROM settings; DROP TABLE settings; %own; INSERT INTO settings SELECT * FROM copy;"
     " DROP TABLE copy"},
};

std::string Fill(std::string sql, const std::string& key, const std::string& name) {
    for (const auto& [mark, text] : {std::pair<std::string, std::string>{"%k", key}, {"%n", name}, {"%own", kOwnTable}})
        for (std::size_t at; (at = sql.find(mark)) != std::string::npos;) sql.replace(at, mark.size(), text);
    return sql;
}

// A key of letters and digits only, so it can stand in the changes' SQL as it is.
std::string Key(FuzzedDataProvider& input) {
    std::string key = "k";
    for (char c : input.ConsumeRandomLengthString(12))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
    return key;
}

void Write(engine::SettingsStore& store, FuzzedDataProvider& input, Values& values) {
    const std::string key = Key(input);
    if (input.ConsumeBool()) {
        const int number = input.ConsumeIntegral<int>();
        fuzz::Require(store.SetInt(key, number), "a write to a sound store was not saved: " + store.LastWriteError());
        values[key] = number;
    } else {
        const std::string text = input.ConsumeRandomLengthString(40);
        fuzz::Require(store.SetString(key, text), "a write to a sound store was not saved: " + store.LastWriteError());
        values[key] = text;
    }
}

void RequireValues(const engine::SettingsStore& store, const Values& values, const std::string& when) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) {
        keys.push_back(key);
        if (const int* number = std::get_if<int>(&value))
            fuzz::Require(store.GetInt(key, ~*number) == *number, when + ": \"" + key + "\" lost its int");
        else
            fuzz::Require(store.GetString(key, "\x01") == std::get<std::string>(value), when + ": \"" + key + "\" lost its text");
    }
    fuzz::Require(store.Keys() == keys, when + ": the keys are not the ones written");
}

// Everything the schema is made of, as one text: each object's type, names and SQL, the ids in the header.
std::string SchemaOf(sqlite3* db) {
    std::string out;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT application_id FROM pragma_application_id) || '/' || (SELECT user_version FROM"
                       " pragma_user_version) UNION ALL SELECT * FROM (SELECT type || '|' || name || '|' || tbl_name"
                       " || '|' || ifnull(sql, '') FROM sqlite_schema ORDER BY 1)",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        out += text != nullptr ? text : "";
        out += '\n';
    }
    sqlite3_finalize(statement);
    return out;
}

std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("settings.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::SharedEngine();
    FuzzedDataProvider input(data, size);
    const fs::path dir = fuzz::ScratchDir() / "schema";
    std::error_code ec;
    fs::remove_all(dir, ec);
    const fs::path file = dir / engine::SettingsStore::kFileName;
    engine::Log::Clear();

    Values saved;
    {
        std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::OpenFile(file);
        fuzz::Require(store->IsPersistent(), "a new settings file did not open");
        for (int n = input.ConsumeIntegralInRange(0, 6); n > 0; --n) Write(*store, input, saved);
    }

    bool foreign = false;
    {
        sqlite3* db = nullptr;
        fuzz::Require(sqlite3_open(file.c_str(), &db) == SQLITE_OK, "the settings file cannot be opened raw");
        // The changes themselves must not set off the triggers they add (one of them never ends).
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        const std::string own = SchemaOf(db);
        for (int n = input.ConsumeIntegralInRange(0, 4); n > 0; --n) {
            const Change& change = input.PickValueInArray(kChanges);
            const std::string name = "o" + std::to_string(input.ConsumeIntegralInRange(0, 3));
            const std::string sql = Fill(change.sql, Key(input), name);
            if (change.alone) {
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
                continue;
            }
            // A change that does not apply (a name taken, a table gone) is undone whole.
            const std::string whole = "SAVEPOINT change; " + sql + "; RELEASE change";
            if (sqlite3_exec(db, whole.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                sqlite3_exec(db, "ROLLBACK TO change; RELEASE change", nullptr, nullptr, nullptr);
        }
        foreign = SchemaOf(db) != own;
        sqlite3_close(db);
    }
    const std::string before = ReadBytes(file);
    fuzz::TakeErrors();

    Values expected = saved;
    {
        std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::OpenFile(file);
        const std::vector<std::string> errors = fuzz::TakeErrors();
        const std::vector<fs::path> aside = AsideFiles(dir);
        fuzz::Require(store->IsPersistent(), "the store did not open on its file");
        if (foreign) {
            fuzz::Require(aside.size() == 1, "a file with a foreign schema was not set aside");
            fuzz::Require(ReadBytes(aside[0]) == before, "the foreign file was changed before it was set aside");
            fuzz::Require(!errors.empty() && errors[0].find(file.string()) != std::string::npos,
                          "a file was set aside without a message naming it");
            expected.clear();
        } else {
            fuzz::Require(aside.empty(), "the game's own schema was set aside");
            fuzz::Require(errors.empty(), "the game's own schema gave errors: " + (errors.empty() ? "" : errors[0]));
        }
        RequireValues(*store, expected, "on opening");
        for (int n = input.ConsumeIntegralInRange(1, 6); n > 0; --n) Write(*store, input, expected);
        if (!expected.empty() && input.ConsumeBool()) {
            const std::string key = expected.begin()->first;
            fuzz::Require(store->DeleteKey(key), "a delete was not saved");
            expected.erase(key);
        }
        RequireValues(*store, expected, "after the writes");
    }
    std::unique_ptr<engine::SettingsStore> again = engine::SettingsStore::OpenFile(file);
    fuzz::Require(again->IsPersistent(), "the store did not open again");
    fuzz::Require(fuzz::TakeErrors().empty(), "the store's own file gave errors on reopening");
    RequireValues(*again, expected, "after a reopen");
    engine::Log::Clear();
    return 0;
}
