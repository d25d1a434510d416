// The settings store on a machine that lets it down: a file or folder it cannot write, a full disk, and
// several games starting at once on a damaged file. Each case runs in a child process of its own, so that
// it may drop root (a read-only file means nothing to root), mount a small file system of its own, or put
// an SQLite layer that fails every write under the store, without touching the rest of the suite.
#include <fcntl.h>
#include <grp.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::SettingsStore;

constexpr uid_t kNobody = 65534;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const engine::LogLine& l : Log::Peek())
        if (l.level == LogLevel::Error) lines.push_back(l.message);
    return lines;
}

// Runs `body` in a forked child; its answer (empty: all held) comes back through a pipe. A child that dies
// answers with how it died.
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(fds[0]);
        const std::string answer = body();
        std::size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return fmt::format("{} the child died (status {:#x})", answer, status);
    return answer;
}

// Drops root for good, so that file modes hold for this process; a no-op for anyone else.
bool DropRoot(const fs::path& tree) {
    if (::geteuid() != 0) return true;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(tree, ec))
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
    return ::lchown(tree.c_str(), kNobody, kNobody) == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
           ::setuid(kNobody) == 0;
}

// A private small tmpfs at `where` for this process alone (needs the right to mount: root, and a machine
// that allows a mount namespace).
bool MountTmpfs(const fs::path& where, const char* options) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
}

// Fills the file system `dir` is on until a write fails for want of space.
bool FillDisk(const fs::path& dir) {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    bool full = false;
    for (int i = 0; i < 1 << 20 && !full; ++i)
        if (::write(fd, block.data(), block.size()) < 0) full = errno == ENOSPC;
    for (int i = 0; i < 4096 && ::write(fd, "f", 1) == 1; ++i) {
    }
    ::close(fd);
    return full;
}

// An SQLite layer below the store that answers every write to any file with "disk full", as the real one
// does once the disk has no block left: registered as the default, it wraps the file of every connection
// opened after it.
namespace full_disk {

sqlite3_vfs* real = nullptr;
sqlite3_vfs layer;
sqlite3_io_methods methods;

struct File {
    sqlite3_file base;
    sqlite3_file* inner;  // the real file, stored right behind this one
};
sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

int Close(sqlite3_file* f) { return Inner(f)->pMethods->xClose(Inner(f)); }
int Read(sqlite3_file* f, void* data, int n, sqlite3_int64 at) { return Inner(f)->pMethods->xRead(Inner(f), data, n, at); }
int Write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; }
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_int64 now = 0;
    if (Inner(f)->pMethods->xFileSize(Inner(f), &now) == SQLITE_OK && size > now) return SQLITE_FULL;
    return Inner(f)->pMethods->xTruncate(Inner(f), size);
}
int Sync(sqlite3_file* f, int flags) { return Inner(f)->pMethods->xSync(Inner(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Inner(f)->pMethods->xFileSize(Inner(f), size); }
int Lock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xLock(Inner(f), level); }
int Unlock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Inner(f)->pMethods->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }
// The shared-memory index maps what it has, but cannot grow: no block for it.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    const int rc = Inner(f)->pMethods->xShmMap(Inner(f), region, size, 0, out);
    if (rc == SQLITE_OK && *out == nullptr && extend) return SQLITE_IOERR_SHMSIZE;
    return rc;
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); }
int ShmUnmap(sqlite3_file* f, int drop) { return Inner(f)->pMethods->xShmUnmap(Inner(f), drop); }

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    f->pMethods = file->inner->pMethods != nullptr ? &methods : nullptr;
    return rc;
}

void Install() {
    real = sqlite3_vfs_find(nullptr);
    layer = *real;
    layer.zName = "schoolday-full-disk";
    layer.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    layer.xOpen = Open;
    methods = {2,         Close,     Read,  Write,  Truncate,          Sync,        FileSize, Lock, Unlock,
               CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
               nullptr, nullptr};
    sqlite3_vfs_register(&layer, 1);
}

}  // namespace full_disk

class SettingsStoreFaultTest : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "schoolday-store-faults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Log::Clear();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
        Log::Clear();
    }

    fs::path Data() const { return dir_ / "data"; }
    fs::path File() const { return Data() / SettingsStore::kFileName; }

    fs::path dir_;
};

// What a store on a file it cannot write must do: read all the saved progress, say once that saving is off
// and why, keep the session's changes in memory, and leave the file exactly as it was.
std::string CheckSavingIsOff(const fs::path& file, int level, const std::string& name) {
    const std::string before = ReadBytes(file);
    Log::Clear();
    std::unique_ptr<SettingsStore> store = SettingsStore::OpenFile(file, std::chrono::milliseconds(200));
    std::string problems;
    auto expect = [&problems](bool held, const std::string& what) {
        if (!held) problems += what + "; ";
    };
    expect(store->GetInt("Level") == level, fmt::format("Level read as {}, saved {}", store->GetInt("Level"), level));
    expect(store->GetString("PlayerName") == name, "PlayerName read as '" + store->GetString("PlayerName") + "'");
    expect(!store->IsPersistent(), "the store says it writes");
    expect(!store->SavingOff().empty(), "no reason why saving is off");
    const std::vector<std::string> errors = ErrorLines();
    expect(errors.size() == 1, fmt::format("{} error lines at the start, not one", errors.size()));
    expect(!errors.empty() && errors[0].find("saving is off") != std::string::npos &&
               errors[0].find(file.string()) != std::string::npos,
           "the error does not say saving is off for the file: " + (errors.empty() ? std::string() : errors[0]));

    expect(!store->SetInt("Level", level + 1), "a write said it was saved");
    expect(store->LastWriteError() == store->SavingOff(), "the write's error is not why saving is off");
    expect(!store->SetString("PlayerName", "Bo") && !store->DeleteKey("Coins") && !store->DeleteAll(),
           "a write said it was saved");
    expect(ErrorLines().size() == 1, "the writes logged again");
    store->SetInt("Level", level + 1);
    expect(store->GetInt("Level") == level + 1, "the session's change does not hold in memory");
    store.reset();
    expect(ReadBytes(file) == before, "the file changed");
    return problems;
}

TEST_F(SettingsStoreFaultTest, AFileThatCannotBeWrittenIsReadAndSavingIsOff) {
    struct Case {
        const char* name;
        // Breaks the machine in the child; false when it cannot here (the case is then left out).
        std::function<bool(const SettingsStoreFaultTest&)> breakIt;
        bool crashed = false;  // the last writer was killed: its writes are in the journal files only
    };
    const std::vector<Case> cases = {
        {"read-only file",
         [](const SettingsStoreFaultTest& t) {
             return DropRoot(t.dir_) && ::chmod(t.File().c_str(), 0444) == 0;
         }},
        {"read-only folder",
         [](const SettingsStoreFaultTest& t) {
             return DropRoot(t.dir_) && ::chmod(t.Data().c_str(), 0555) == 0;
         }},
        {"read-only files and folder after a crash",
         [](const SettingsStoreFaultTest& t) {
             for (const char* suffix : {"", "-wal", "-shm"})
                 if (::chmod((t.File().string() + suffix).c_str(), 0444) != 0) return false;
             return DropRoot(t.dir_) && ::chmod(t.Data().c_str(), 0555) == 0;
         },
         true},
        {"read-only file and folder",
         [](const SettingsStoreFaultTest& t) {
             return DropRoot(t.dir_) && ::chmod(t.File().c_str(), 0444) == 0 && ::chmod(t.Data().c_str(), 0555) == 0;
         }},
        {"full disk (injected)",
         [](const SettingsStoreFaultTest&) {
             full_disk::Install();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Data(), ec);
        const std::string answer = InChild([&]() -> std::string {
            {
                auto store = SettingsStore::OpenFile(File());
                if (!store->IsPersistent()) return "the store did not open to be filled";
                store->SetInt("Level", 4);
                store->SetString("PlayerName", "Ana");
            }
            // A killed game leaves its last writes in the write-ahead log, not yet in the file.
            if (c.crashed && InChild([&] {
                    const auto killed = SettingsStore::OpenFile(File());
                    killed->SetInt("Level", 5);
                    ::_exit(0);
                    return std::string();
                }) != "")
                return "the crashed writer failed";
            if (c.crashed && !fs::exists(File().string() + "-wal")) return "no journal left by the crash";
            if (!c.breakIt(*this)) return "skip";
            return CheckSavingIsOff(File(), c.crashed ? 5 : 4, "Ana");
        });
        if (answer == "skip") continue;
        EXPECT_EQ(answer, "");
        // Once the machine is mended the file still holds all it held, and saving works again.
        fs::permissions(Data(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        Log::Clear();
        auto store = SettingsStore::OpenFile(File());
        EXPECT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->GetInt("Level"), c.crashed ? 5 : 4);
        EXPECT_TRUE(store->SetInt("Level", 6));
        EXPECT_TRUE(ErrorLines().empty());
    }
}

TEST_F(SettingsStoreFaultTest, AFullOrReadOnlyFileSystemOfItsOwnIsReadAndSavingIsOff) {
    struct Case {
        const char* name;
        bool readOnly;  // remounted read-only, else filled up
    };
    for (const Case c : {Case{"full disk", false}, Case{"read-only file system", true}}) {
        SCOPED_TRACE(c.name);
        const std::string answer = InChild([&]() -> std::string {
            fs::create_directories(Data());
            if (!MountTmpfs(Data(), "size=256k")) return "skip";
            {
                auto store = SettingsStore::OpenFile(File());
                if (!store->IsPersistent()) return "the store did not open to be filled";
                store->SetInt("Level", 7);
                store->SetString("PlayerName", "Tina");
            }
            if (c.readOnly) {
                if (::mount(nullptr, Data().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return "skip";
            } else if (!FillDisk(Data())) {
                return "the disk did not fill";
            }
            return CheckSavingIsOff(File(), 7, "Tina");
        });
        if (answer == "skip") GTEST_SKIP() << "this machine does not let a test mount a file system of its own";
        EXPECT_EQ(answer, "");
    }
}

// Several games start at once on a damaged file: one sets it aside and starts a fresh file, and every other
// opens that fresh file. None runs from memory, none sets aside the file another has started, and no
// game's write is lost.
TEST_F(SettingsStoreFaultTest, GamesStartingAtOnceOnADamagedFileAllOpenTheOneFreshFile) {
    constexpr int kGames = 6, kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        std::error_code ec;
        fs::remove_all(Data(), ec);
        fs::create_directories(Data());
        const std::string damage = fmt::format("damaged settings {} {}", round, std::string(3000, '#'));
        {
            std::ofstream out(File(), std::ios::binary);
            out << damage;
        }
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> games;
        for (int g = 0; g < kGames; ++g) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(gate[1]);
                char go;
                while (::read(gate[0], &go, 1) < 0 && errno == EINTR) {
                }
                auto store = SettingsStore::OpenFile(File());
                const bool ok = store->IsPersistent() && store->SetInt(fmt::format("game{}", g), g + 1);
                ::_exit(ok ? 0 : 1);
            }
            games.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);  // all start at once
        int fellBack = 0;
        for (const pid_t pid : games) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++fellBack;
        }
        EXPECT_EQ(fellBack, 0) << "games ran from memory";

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(Data())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("settings.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
                !name.ends_with("-journal"))
                aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u) << "a fresh file was set aside as damaged";
        EXPECT_EQ(ReadBytes(aside[0]), damage);
        Log::Clear();
        auto store = SettingsStore::OpenFile(File());
        ASSERT_TRUE(store->IsPersistent());
        for (int g = 0; g < kGames; ++g) EXPECT_EQ(store->GetInt(fmt::format("game{}", g)), g + 1) << "game " << g;
        EXPECT_TRUE(ErrorLines().empty());
        if (HasFailure()) break;
    }
}

}  // namespace
