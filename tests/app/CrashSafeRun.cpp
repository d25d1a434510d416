// The helper of CrashSafeProgressTest: plays a scripted run of the game on the settings store in DATA_DIR
// and announces on stdout every write the store has completed, so that the test can kill it at any moment
// and know what the store must hold afterwards.
//
//     crash_safe_run DATA_DIR [LEVELS]
//
// The run goes through the game's own code paths that write progress: the play scene's start (the game
// manager's "panel"), a level cleared (the success pop-up's coins), the level finished through Next or the
// skip offer (coins, "Level", "SavedQuest"), the shop's purchase of item 1 (coins spent, "car1"), and the
// main menu's reset once the tenth level is done. It repeats until killed, or for LEVELS levels.
//
// Each write is announced on the real standard output, one line when SQLite starts the statement and one
// when it has finished, which is after its transaction committed:
//     try put int <key hex> <value> | try put str <key hex> <value hex> | try del <key hex> | try clear
//     ok
// Everything else the program writes to fd 1 goes to stderr.
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineSetup.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "engine/TypeRegistry.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelState.h"

namespace {

int announceFd = -1;

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

void Announce(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(announceFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::_Exit(4);  // the test stopped listening
        done += static_cast<std::size_t>(n);
    }
}

// A quoted SQL literal ('it''s') starting at `pos`; moves `pos` past it.
std::optional<std::string> Quoted(std::string_view sql, std::size_t& pos) {
    if (pos >= sql.size() || sql[pos] != '\'') return std::nullopt;
    std::string out;
    for (++pos; pos < sql.size(); ++pos) {
        if (sql[pos] != '\'') {
            out += sql[pos];
        } else if (pos + 1 < sql.size() && sql[pos + 1] == '\'') {
            out += '\'';
            ++pos;
        } else {
            ++pos;
            return out;
        }
    }
    return std::nullopt;
}

// The store's three writing statements, with their bound values written in by SQLite.
std::optional<std::string> Describe(std::string_view sql) {
    constexpr std::string_view kInsert = "INSERT INTO settings (key, value) VALUES (";
    constexpr std::string_view kDeleteOne = "DELETE FROM settings WHERE key = ";
    if (sql.substr(0, kInsert.size()) == kInsert) {
        std::size_t pos = kInsert.size();
        const auto key = Quoted(sql, pos);
        if (!key || pos >= sql.size() || sql[pos] != ',') return std::nullopt;
        ++pos;
        while (pos < sql.size() && sql[pos] == ' ') ++pos;
        if (auto text = Quoted(sql, pos)) return "put str " + Hex(*key) + " " + Hex(*text);
        const std::size_t end = sql.find(')', pos);
        if (end == std::string_view::npos) return std::nullopt;
        return "put int " + Hex(*key) + " " + std::string(sql.substr(pos, end - pos));
    }
    if (sql.substr(0, kDeleteOne.size()) == kDeleteOne) {
        std::size_t pos = kDeleteOne.size();
        if (auto key = Quoted(sql, pos)) return "del " + Hex(*key);
        return std::nullopt;
    }
    if (sql == "DELETE FROM settings") return std::string("clear");
    return std::nullopt;
}

// A write is announced twice: "try <write>" when SQLite starts the statement and "ok" when it has finished,
// after its transaction committed. A kill between the two leaves the store with or without that write.
int OnTrace(unsigned type, void*, void* statement, void*) {
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    if (sqlite3_stmt_readonly(stmt)) return 0;
    char* sql = sqlite3_expanded_sql(stmt);
    if (sql == nullptr) return 0;
    const std::string_view text(sql);
    // The store's own set-up (pragmas, the table) is not a write of the game's.
    if (text.rfind("INSERT", 0) == 0 || text.rfind("DELETE", 0) == 0) {
        const std::optional<std::string> line = Describe(text);
        if (!line) {
            std::fprintf(stderr, "crash_safe_run: a write the announcer cannot read: %s\n", sql);
            std::_Exit(5);
        }
        Announce(type == SQLITE_TRACE_STMT ? "try " + *line : std::string("ok"));
    }
    sqlite3_free(sql);
    return 0;
}

// Every connection this process opens (the store's) reports its finished statements.
int WatchConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, OnTrace, nullptr);
    return SQLITE_OK;
}

class Script {
public:
    explicit Script(engine::Console& console) : console_(console) {}

    void Do(const std::string& line) {
        const std::string answer = console_.Execute(line);
        if (answer.rfind("error:", 0) == 0) {
            std::fprintf(stderr, "crash_safe_run: '%s' answered '%s'\n", line.c_str(), answer.c_str());
            std::exit(3);
        }
    }

private:
    engine::Console& console_;
};

int Store(const char* key) { return engine::SettingsStore::Current().GetInt(key); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR [LEVELS]\n", argv[0]);
        return 2;
    }
    const long levels = argc == 3 ? std::strtol(argv[2], nullptr, 10) : -1;
    announceFd = ::dup(STDOUT_FILENO);
    if (announceFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(WatchConnection));

    engine::SettingsStore::SetCurrent(
        engine::SettingsStore::OpenFile(std::string(argv[1]) + "/" + engine::SettingsStore::kFileName));
    if (!engine::SettingsStore::Current().IsPersistent()) {
        std::fprintf(stderr, "crash_safe_run: the store did not open on its file\n");
        return 1;
    }
    Announce("ready");
    {
        engine::TypeRegistry registry;
        engine::RegisterAllEngineTypes(registry);
        RegisterGameTypes(registry);
        engine::Engine engine;
        engine::InstallEngineSystems(engine);
        engine::RegisterContentScenes(engine.scenes(), SCHOOLDAY_CONTENT_DIR, registry);
        engine::Console console(engine, &registry);
        engine::RegisterAllEngineConsoleCommands(console);
        Script script(console);

        for (long level = 0; levels < 0 || level < levels; ++level) {
            if (Store("Level") >= 10) {  // all ten done: the main menu's reset starts over
                script.Do("load MainMenu");
                script.Do("call /MenuManager mainmenu ResetData");
                script.Do("step 2");
            }
            // The handlers are called as soon as the scene is up rather than when their pop-ups show:
            // the writes are the same, and the run reaches many more of them before each kill.
            script.Do("load MainScene");               // the game manager writes "panel" = 0
            script.Do("call /GameManager GameManagerMaster startok");  // "panel" = 1
            Utility::LevelState::MakelevelCleared();   // as the level's success sequence does
            script.Do("step 2");                       // the success sequence starts: coins + 500
            // Alternately left through Next (+500, + 500 with the level) and through the skip offer (+500).
            script.Do(level % 2 == 0 ? "call /GameManager GameManagerMaster Next"
                                     : "call /GameManager GameManagerMaster SkipYesButton");
            script.Do("step 5");
            script.Do("load InAppPurchase");
            script.Do("call /Shop gameplay nextteam");
            script.Do("call /Shop gameplay bikeselect");  // the buy confirmation when the coins reach 1200
            if (Store("TotalScore") >= 1200) script.Do("call /Shop gameplay BUYCAR");  // coins - 1200, "car1" = 1
            script.Do("step 2");
        }
    }
    engine::SceneLoader::SetCurrent(nullptr);
    engine::SettingsStore::SetCurrent(nullptr);
    Announce("done");
    return 0;
}
