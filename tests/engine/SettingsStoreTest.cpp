/*
 * Exercises a key-value settings store, in memory and in an SQLite file, by calling its public
 * methods and comparing the answers with what is on disk. A fixture gives each of its tests a
 * temporary folder and clears the shared log before and after, since many checks ask whether an
 * error line was written. The damage tests follow one path: build the bytes of a bad file, open it
 * through the store, compare the copy set aside with those bytes, then reopen the replacement. The
 * helpers that read, write or run SQL on the settings file bypass the store, so a test closes its
 * store before using them on that file. The default directory test stands apart from the fixture
 * and changes environment variables instead.
 */
#include "engine/SettingsStore.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::SettingsStore;

// A file that cannot be opened yields an empty string rather than an error, so a comparison with
// non-empty bytes fails instead of passing by accident.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. It does not create the parent folder, so callers make that first.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the file through a connection of its own, as another program would.
void RawExec(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    // A fatal assertion returns from this helper only; the calling test carries on. sqlite3_open
    // creates a missing file but not a missing folder, which the tests that build a foreign
    // database rely on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Callers read the file's bytes right afterwards. Should the database be in WAL mode, closing
    // its last connection is what folds the log back into the main file.
    sqlite3_close(db);
}

// Looks at everything logged since the last Log::Clear, so a test clears the log just before the
// step it wants to judge.
bool HasErrorLine() {
    const auto& lines = Log::Peek();
    return std::any_of(lines.begin(), lines.end(), [](const engine::LogLine& l) { return l.level == LogLevel::Error; });
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "schoolday-settings-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of pattern,
        // and dir_ can take the finished name only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Log::Clear();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_, ec);
        Log::Clear();
    }

    // In a folder that does not exist yet, so every open also proves the folder is made.
    fs::path File() const { return dir_ / "data" / "settings.db"; }

    // Counts database files that were set aside, not their side files: "settings.db.damaged-1" is
    // found, "settings.db.damaged-1-wal" is not. The folder must exist, because directory_iterator
    // throws otherwise. Directory order is unspecified, hence the sort.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(File().parent_path())) {
            const std::string name = entry.path().filename().string();
            const bool journal = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (name.starts_with("settings.db.damaged-") && !journal) found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path dir_;
};

TEST_F(SettingsStoreTest, TypesAndAbsentValuesOnBothBackendsAndAfterReopen) {
    // One row is a write sequence plus the answer expected from each getter, with and without a
    // fallback. The key is passed to the lambda so that all rows can live in one store without
    // touching each other.
    struct Case {
        const char* key;
        std::function<void(SettingsStore&, const char*)> write;
        bool has;
        int asInt;            // GetInt(key)
        std::string asText;   // GetString(key)
        int intOr;            // GetInt(key, -7)
        std::string textOr;   // GetString(key, "dflt")
    };
    // A value of the other type reads as if absent: after SetString "5", GetInt gives 0, or -7
    // when that is the fallback. The zero and empty string rows tell a stored default from a
    // missing value: there the fallback must not be used.
    const std::vector<Case> cases = {
        {"absent", [](SettingsStore&, const char*) {}, false, 0, "", -7, "dflt"},
        {"int", [](SettingsStore& s, const char* k) { s.SetInt(k, 42); }, true, 42, "", 42, "dflt"},
        {"zero int", [](SettingsStore& s, const char* k) { s.SetInt(k, 0); }, true, 0, "", 0, "dflt"},
        {"int min", [](SettingsStore& s, const char* k) { s.SetInt(k, INT_MIN); }, true, INT_MIN, "", INT_MIN, "dflt"},
        {"int max", [](SettingsStore& s, const char* k) { s.SetInt(k, INT_MAX); }, true, INT_MAX, "", INT_MAX, "dflt"},
        {"string", [](SettingsStore& s, const char* k) { s.SetString(k, "hello"); }, true, 0, "hello", -7, "hello"},
        {"empty string", [](SettingsStore& s, const char* k) { s.SetString(k, ""); }, true, 0, "", -7, ""},
        {"digits stay text", [](SettingsStore& s, const char* k) { s.SetString(k, "5"); }, true, 0, "5", -7, "5"},
        {"int then string",
         [](SettingsStore& s, const char* k) {
             // The later write also decides the type: once "x" replaces 5, GetInt(key, -7) gives
             // -7, not 5.
             s.SetInt(k, 5);
             s.SetString(k, "x");
         },
         true, 0, "x", -7, "x"},
        {"string then int",
         [](SettingsStore& s, const char* k) {
             s.SetString(k, "x");
             s.SetInt(k, 9);
         },
         true, 9, "", 9, "dflt"},
        {"overwritten int",
         [](SettingsStore& s, const char* k) {
             s.SetInt(k, 1);
             s.SetInt(k, 2);
         },
         true, 2, "", 2, "dflt"},
        {"deleted",
         [](SettingsStore& s, const char* k) {
             s.SetInt(k, 3);
             s.DeleteKey(k);
         },
         false, 0, "", -7, "dflt"},
        {"deleted then rewritten",
         [](SettingsStore& s, const char* k) {
             // Neither the deleted text nor its type may come back, so GetString with a fallback
             // gives "dflt" here.
             s.SetString(k, "a");
             s.DeleteKey(k);
             s.SetInt(k, 4);
         },
         true, 4, "", 4, "dflt"},
    };
    std::vector<std::string> present;
    for (const Case& c : cases)
        if (c.has) present.emplace_back(c.key);
    // Keys() is expected in sorted order, while the table is in reading order.
    std::sort(present.begin(), present.end());

    // The same expectations run against all three stores, so a difference between the two backends
    // or a value lost in the file shows up as a failure naming the key.
    auto check = [&](const SettingsStore& store) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(store.HasKey(c.key), c.has);
            EXPECT_EQ(store.GetInt(c.key), c.asInt);
            EXPECT_EQ(store.GetString(c.key), c.asText);
            EXPECT_EQ(store.GetInt(c.key, -7), c.intOr);
            EXPECT_EQ(store.GetString(c.key, "dflt"), c.textOr);
        }
        // Comparing whole vectors also catches extra keys, such as one that a mere lookup of
        // "absent" had created.
        EXPECT_EQ(store.Keys(), present);
    };

    {
        SCOPED_TRACE("in memory");
        auto store = SettingsStore::InMemory();
        EXPECT_FALSE(store->IsPersistent());
        for (const Case& c : cases) c.write(*store, c.key);
        check(*store);
    }
    {
        SCOPED_TRACE("file");
        auto store = SettingsStore::OpenFile(File());
        ASSERT_TRUE(store->IsPersistent());
        // Leaving this block closes the store; the next block writes nothing, so whatever it reads
        // must come from the file.
        for (const Case& c : cases) c.write(*store, c.key);
        check(*store);
    }
    {
        SCOPED_TRACE("file reopened");
        auto store = SettingsStore::OpenFile(File());
        check(*store);
    }
    EXPECT_FALSE(HasErrorLine());
}

TEST_F(SettingsStoreTest, EveryWriteIsOnDiskWhenTheCallReturns) {
    // The writer stays open through both reader blocks. Each reader is opened after the writes it
    // checks, so it has to load them from the file.
    auto writer = SettingsStore::OpenFile(File());
    writer->SetInt("Level", 3);
    writer->SetString("PlayerName", "Ana");
    writer->SetInt("TotalScore", 120);
    {
        // Read through a second connection while the writer is still open: nothing waits for a close.
        auto reader = SettingsStore::OpenFile(File());
        EXPECT_EQ(reader->GetInt("Level"), 3);
        EXPECT_EQ(reader->GetString("PlayerName"), "Ana");
    }
    writer->DeleteKey("Level");
    {
        auto reader = SettingsStore::OpenFile(File());
        EXPECT_FALSE(reader->HasKey("Level"));
        EXPECT_EQ(reader->Keys(), (std::vector<std::string>{"PlayerName", "TotalScore"}));
    }
    writer->DeleteAll();
    EXPECT_TRUE(writer->Keys().empty());
    // Close the writer so that the last open depends on the file alone, where DeleteAll must have
    // taken effect too.
    writer.reset();
    EXPECT_TRUE(SettingsStore::OpenFile(File())->Keys().empty());
    EXPECT_FALSE(HasErrorLine());
}

TEST_F(SettingsStoreTest, KeysAndValuesThatLookLikeSqlAreStoredVerbatim) {
    // The key with an embedded NUL is built with an explicit length of 3; from the bare literal it
    // would end up as "a", the key before it. A store that cut keys at the NUL would merge the
    // two, and the Keys() comparison would fail. The empty key counts as a normal key.
    const std::vector<std::string> keys = {
        "it's",
        "\"quoted\"",
        "'; DROP TABLE settings; --",
        "Robert'); DELETE FROM settings WHERE ('1'='1",
        "?1",
        "%s %n {}",
        "",
        "a",
        std::string("a\0b", 3),
        "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",  // UTF-8 text
        "line\nbreak",
    };
    {
        auto store = SettingsStore::OpenFile(File());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Even positions get text and odd ones integers, so odd names are tried with both
            // kinds: "a" at index 7 holds 7, and the empty key at index 6 holds just the suffix.
            if (i % 2 == 0) store->SetString(keys[i], keys[i] + "' OR 1=1; --");
            else store->SetInt(keys[i], static_cast<int>(i));
        }
    }
    auto store = SettingsStore::OpenFile(File());
    std::vector<std::string> expected = keys;
    // std::string compares bytes as unsigned, so the UTF-8 key sorts after the ASCII ones and "a"
    // comes before its NUL-carrying neighbour. Keys() must use the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(store->Keys(), expected);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        if (i % 2 == 0) EXPECT_EQ(store->GetString(keys[i]), keys[i] + "' OR 1=1; --");
        else EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i));
    }
    EXPECT_FALSE(HasErrorLine());
}

TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    // A real settings file spanning many pages, so cutting it loses table pages.
    auto realFile = [&] {
        {
            auto store = SettingsStore::OpenFile(File());
            // 300 values of 200 bytes make at least 60,000 bytes, so half the file is still many
            // pages long.
            for (int i = 0; i < 300; ++i) store->SetString(fmt::format("key{:03}", i), std::string(200, 'v'));
        }
        // Read only after the inner block has closed the store, so that the bytes are those of a
        // finished file.
        return ReadBytes(File());
    };
    // contents may leave a file of its own at File() while it builds the bytes; the loop then
    // overwrites it with the returned string.
    struct Case {
        const char* name;
        std::function<std::string()> contents;
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [] {
             std::string bytes;
             // 512 times 15 bytes gives 7,680, long enough to hold a full 100-byte SQLite header
             // but without its leading text.
             for (int i = 0; i < 512; ++i) bytes += "not a database ";
             return bytes;
         }},
        {"truncated to half", [&] {
             // The first half keeps its header, so looking at the start of the file is not enough
             // to notice this damage. The next case cuts at 60 bytes, inside the header itself.
             const std::string whole = realFile();
             return whole.substr(0, whole.size() / 2);
         }},
        {"truncated inside the header", [&] { return realFile().substr(0, 60); }},
        {"foreign database", [&] {
             fs::create_directories(File().parent_path());
             RawExec(File(), "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
             return ReadBytes(File());
         }},
        {"settings table of another shape", [&] {
             fs::create_directories(File().parent_path());
             // This is a valid database with an id, a version and a table called settings, but
             // with a single column k. Only a look at the table's definition can tell that it will
             // not serve.
             RawExec(File(), "PRAGMA application_id = 1396918340; PRAGMA user_version = 1; CREATE TABLE settings (k TEXT);");
             return ReadBytes(File());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's aside file as well; otherwise the count below would grow
        // with every case.
        fs::remove_all(File().parent_path());
        const std::string bytes = c.contents();
        fs::create_directories(File().parent_path());
        WriteBytes(File(), bytes);
        // Drops what the store logged while contents built its file, so the errors found below
        // come from the open under test.
        Log::Clear();

        auto store = SettingsStore::OpenFile(File());
        const std::vector<fs::path> aside = AsideFiles();
        // Must be fatal, as aside[0] is used next.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(Log::Contains(LogLevel::Error, File().string()));
        EXPECT_TRUE(Log::Contains(LogLevel::Error, aside[0].string()));
        // Byte equality shows that the open changed nothing in the damaged file before moving it.
        EXPECT_EQ(ReadBytes(aside[0]), bytes);

        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->FilePath(), File());
        EXPECT_TRUE(store->Keys().empty());
        store->SetInt("Level", 6);
        store.reset();

        Log::Clear();
        // The second open must accept the replacement: the value is there, no error is logged and
        // the count of aside files stays at one.
        auto reopened = SettingsStore::OpenFile(File());
        EXPECT_EQ(reopened->GetInt("Level"), 6);
        EXPECT_FALSE(HasErrorLine());
        EXPECT_EQ(AsideFiles().size(), 1u);
    }
}

// A well-formed settings file that carries anything but the store's own table is refused the same way as a
// damaged one: set aside untouched. Left in place, a trigger could eat every write or hang the first save.
TEST_F(SettingsStoreTest, ForeignSchemaObjectsAreSetAsideBeforeAnyWrite) {
    struct Case {
        const char* name;
        const char* sql;     // run on a sound settings file holding progress
        const char* named;   // what the error names
    };
    // The rows cover triggers, a view, an index, extra tables and a changed definition. ANALYZE is
    // listed because it makes SQLite create sqlite_stat1 in the file. The last row copies the data
    // out and back, so the rows survive and only the definition of settings differs.
    const std::vector<Case> cases = {
        {"trigger that eats every write",
         "CREATE TRIGGER eat AFTER INSERT ON settings BEGIN DELETE FROM settings WHERE key = new.key; END", "eat"},
        {"trigger that never ends",
         "CREATE TRIGGER spin BEFORE INSERT ON settings BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS"
         " (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END",
         "spin"},
        {"trigger that rewrites updates",
         "CREATE TRIGGER cap AFTER UPDATE ON settings BEGIN UPDATE settings SET value = 0 WHERE key = new.key; END",
         "cap"},
        {"trigger on a table of its own",
         "CREATE TABLE log (x); CREATE TRIGGER note AFTER INSERT ON log BEGIN DELETE FROM settings; END", "log"},
        {"view", "CREATE VIEW everything AS SELECT * FROM settings", "everything"},
        {"index", "CREATE INDEX by_value ON settings (value)", "by_value"},
        {"another table", "CREATE TABLE extra (x INTEGER)", "extra"},
        {"statistics table", "ANALYZE", "sqlite_stat1"},
        {"settings table of another definition",
         "CREATE TABLE copy AS SELECT * FROM settings; DROP TABLE settings;"
         " CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID;"
         " INSERT INTO settings SELECT * FROM copy; DROP TABLE copy",
         "settings table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(File().parent_path());
        {
            auto store = SettingsStore::OpenFile(File());
            store->SetInt("Level", 3);
            store->SetString("PlayerName", "Ana");
        }
        RawExec(File(), c.sql);
        // Taken after the foreign SQL and before the store opens the file, so the comparison below
        // covers the added object too.
        const std::string bytes = ReadBytes(File());
        Log::Clear();

        auto store = SettingsStore::OpenFile(File());
        const std::vector<fs::path> aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), bytes);
        EXPECT_TRUE(Log::Contains(LogLevel::Error, "wrong schema"));
        EXPECT_TRUE(Log::Contains(LogLevel::Error, c.named));
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_TRUE(store->Keys().empty());
        // Two writes to one key: the first adds the row, the second changes an existing one. A
        // trigger left active on inserts or on updates would show in the value 7 read back later.
        EXPECT_TRUE(store->SetInt("Level", 6));
        EXPECT_TRUE(store->SetInt("Level", 7));
        store.reset();
        Log::Clear();
        auto reopened = SettingsStore::OpenFile(File());
        EXPECT_EQ(reopened->GetInt("Level"), 7);
        EXPECT_FALSE(HasErrorLine());
    }
}

TEST_F(SettingsStoreTest, RepeatedDamageNeverOverwritesAnEarlierAsideFile) {
    // Several damaged opens within the same second need distinct names.
    fs::create_directories(File().parent_path());
    std::set<std::string> contents;
    for (int i = 0; i < 3; ++i) {
        // The number makes each content unique, so the sets compared at the end have three
        // members. If two rounds shared an aside name, one content would be lost and found would
        // hold fewer.
        const std::string bytes = fmt::format("damage number {} {}", i, std::string(1000, '#'));
        WriteBytes(File(), bytes);
        contents.insert(bytes);
        // The temporary store is destroyed at the end of the statement, so the next round can
        // overwrite the fresh file it left behind.
        SettingsStore::OpenFile(File());
    }
    std::set<std::string> found;
    for (const fs::path& p : AsideFiles()) found.insert(ReadBytes(p));
    EXPECT_EQ(found, contents);
}

TEST_F(SettingsStoreTest, LockedFileIsNeverTakenForDamaged) {
    SettingsStore::OpenFile(File())->SetInt("SavedQuest", 5);
    // Opened before the lock is taken, so it is the write that gets blocked and not the open. The
    // 100 ms wait keeps the test short.
    auto store = SettingsStore::OpenFile(File(), std::chrono::milliseconds(100));
    ASSERT_TRUE(store->IsPersistent());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without having to change anything, and holds
    // it until the ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::Clear();

    // A write that cannot get the lock in time is logged; the value holds for the session.
    store->SetInt("Level", 4);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "could not save \"Level\""));
    EXPECT_EQ(store->GetInt("Level"), 4);

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::Clear();
    store->SetInt("TotalScore", 10);  // the game goes on once the lock is gone
    EXPECT_FALSE(HasErrorLine());
    // Leaves the other connection as the only one on the file before it asks for exclusive use.
    store.reset();

    // Exclusive locking mode shuts out readers too: opening then works from memory and leaves the file alone.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto blocked = SettingsStore::OpenFile(File(), std::chrono::milliseconds(100));
    EXPECT_FALSE(blocked->IsPersistent());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, File().string()));
    blocked->SetInt("Coins", 1);
    EXPECT_EQ(blocked->GetInt("Coins"), 1);
    EXPECT_TRUE(AsideFiles().empty());
    // Closing ends the open transaction and releases the lock; the reopen below would otherwise
    // fall back to memory as well.
    sqlite3_close(other);

    auto reopened = SettingsStore::OpenFile(File());
    // "Level" is missing because its failed save was not repeated with the later one, and "Coins"
    // because it went to a store in memory.
    EXPECT_EQ(reopened->Keys(), (std::vector<std::string>{"SavedQuest", "TotalScore"}));
    EXPECT_EQ(reopened->GetInt("SavedQuest"), 5);
}

TEST_F(SettingsStoreTest, TwoProcessesWritingTheSameFileKeepEveryWrite) {
    constexpr int kRounds = 60;
    // Both sides open the new file at once, then interleave their writes.
    auto writeAll = [&](const std::string& who) {
        auto store = SettingsStore::OpenFile(File());
        for (int i = 0; i < kRounds; ++i) {
            // Three patterns per round: a key written once by one side, a key that side keeps
            // overwriting, and a key both sides overwrite.
            store->SetInt(fmt::format("{}-{}", who, i), i);
            store->SetString(who + "-last", fmt::format("round {}", i));
            store->SetInt("shared", i);
        }
        store->DeleteKey(who + "-0");
        // After the fork the child has its own copy of the log, which the parent cannot see, so
        // the verdict has to travel back as a result.
        return store->IsPersistent() && !HasErrorLine();
    };
    // Fork before either side opens a store: an SQLite connection must not be carried across a
    // fork.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // _exit ends the child without returning into GoogleTest; running TearDown there would delete
    // the folder while the parent is still writing. The child's store is already closed, since it
    // is local to writeAll.
    if (child == 0) _exit(writeAll("child") ? 0 : 1);
    // The parent writes before it waits. Waiting first would run the two sides one after the other
    // and test no contention.
    const bool parentOk = writeAll("parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(parentOk);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal has to
    // stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Log::Clear();
    auto store = SettingsStore::OpenFile(File());
    EXPECT_FALSE(HasErrorLine());  // passes the integrity check
    EXPECT_TRUE(AsideFiles().empty());
    for (const std::string who : {"child", "parent"}) {
        SCOPED_TRACE(who);
        EXPECT_FALSE(store->HasKey(who + "-0"));
        // Starts at 1 because each side deleted its key for round 0.
        for (int i = 1; i < kRounds; ++i) EXPECT_EQ(store->GetInt(fmt::format("{}-{}", who, i)), i);
        EXPECT_EQ(store->GetString(who + "-last"), fmt::format("round {}", kRounds - 1));
    }
    // Whichever side wrote last, its final write to this key was round 59.
    EXPECT_EQ(store->GetInt("shared"), kRounds - 1);
    // Each side leaves 60 - 1 + 1 = 60 keys, its numbered ones without round 0 plus its "-last"
    // key; with "shared" that makes 121.
    EXPECT_EQ(store->Keys().size(), 2u * kRounds + 1u);
}

TEST_F(SettingsStoreTest, UnusablePathFallsBackToMemory) {
    fs::create_directories(dir_ / "a-directory");
    // A regular file standing where a folder is needed, so the parent folder of the second case
    // cannot be created.
    WriteBytes(dir_ / "a-file", "x");
    struct Case {
        const char* name;
        fs::path path;
    };
    const std::vector<Case> cases = {
        {"path is a directory", dir_ / "a-directory"},
        {"parent is a file", dir_ / "a-file" / "settings.db"},
        {"empty path", fs::path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::Clear();
        auto store = SettingsStore::OpenFile(c.path);
        EXPECT_TRUE(Log::Contains(LogLevel::Error, "kept in memory"));
        EXPECT_FALSE(store->IsPersistent());
        store->SetString("PlayerName", "Bo");
        EXPECT_EQ(store->GetString("PlayerName"), "Bo");
    }
    // The fallback must leave what it found at the path alone, neither replacing the directory nor
    // rewriting the file.
    EXPECT_TRUE(fs::is_directory(dir_ / "a-directory"));
    EXPECT_EQ(ReadBytes(dir_ / "a-file"), "x");
}

TEST_F(SettingsStoreTest, StoredIntegerOutsideIntRangeIsSkippedWithAnError) {
    SettingsStore::OpenFile(File())->SetInt("Days", 2);
    // The number fits SQLite's 64-bit integers but not a 32-bit int, whose largest value is
    // 2147483647. Its low 32 bits are zero, so plain narrowing would quietly yield 0; the row must
    // be reported and left out instead.
    RawExec(File(), "INSERT INTO settings VALUES ('huge', 1099511627776)");
    auto store = SettingsStore::OpenFile(File());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "\"huge\""));
    EXPECT_FALSE(store->HasKey("huge"));
    EXPECT_EQ(store->GetInt("Days"), 2);
    // One unusable row does not condemn the file: it stays in place and the other values still
    // load.
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(SettingsStoreTest, CurrentStoreIsAlwaysThereAndReplaceable) {
    // The current store is shared by the whole process, so null is set first to drop anything an
    // earlier test left there.
    SettingsStore::SetCurrent(nullptr);
    SettingsStore::Current().SetInt("Level", 1);
    EXPECT_FALSE(SettingsStore::Current().IsPersistent());
    EXPECT_EQ(SettingsStore::Current().GetInt("Level"), 1);

    SettingsStore::SetCurrent(SettingsStore::OpenFile(File()));
    EXPECT_EQ(SettingsStore::Current().FilePath(), File());
    // Replacing the store does not carry values over: the 1 written to the memory store is not in
    // the file.
    EXPECT_FALSE(SettingsStore::Current().HasKey("Level"));
    SettingsStore::Current().SetInt("Level", 2);

    // Null swaps in an empty memory store rather than leaving none. The 2 saved through the old
    // store remains in the file.
    SettingsStore::SetCurrent(nullptr);
    EXPECT_TRUE(SettingsStore::Current().Keys().empty());
    EXPECT_EQ(SettingsStore::OpenFile(File())->GetInt("Level"), 2);
    SettingsStore::SetCurrent(nullptr);
}

// Sets or unsets environment variables for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may not survive setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // No value unsets the variable, while an empty string sets it to empty; the directory test
        // needs both states.
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly in the middle of another object's
    // scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsStoreDefaultDirectory, FollowsXdgThenHomeThenCurrentDirectory) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        fs::path expected;
    };
    // An unset, empty or relative XDG_DATA_HOME is passed over in favour of HOME, so
    // "relative/dir" gives the same folder as no value. With HOME unset or empty too, the result
    // is the relative path ".schoolday".
    const std::vector<Case> cases = {
        {"/data", "/home/ana", "/data/schoolday"},
        {std::nullopt, "/home/ana", "/home/ana/.local/share/schoolday"},
        {"", "/home/ana", "/home/ana/.local/share/schoolday"},
        {"relative/dir", "/home/ana", "/home/ana/.local/share/schoolday"},
        {std::nullopt, std::nullopt, ".schoolday"},
        {std::nullopt, "", ".schoolday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.string());
        // Both guards are destroyed at the end of each round, so every row starts from the real
        // environment and none of its settings reach later tests.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(SettingsStore::DefaultDirectory(), c.expected);
        EXPECT_EQ(SettingsStore::DefaultFilePath(), c.expected / "settings.db");
    }
}

}  // namespace
