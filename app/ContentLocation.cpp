/*
 * Finds the folder the game loads its content from and tells the player what was tried when there
 * is none. The inputs (option, environment variable, own path, compiled-in folders) are gathered
 * into one struct, and LocateContent works from that struct and the disk alone, so a search can be
 * run on other inputs too. Whether a found folder has a first scene to start from is a separate
 * question, answered by reading its build list.
 */
#include "app/ContentLocation.h"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// What a folder lacks to be a content folder, or empty.
std::string Lacks(const fs::path& dir) {
    // The error_code overloads keep a failed lookup from throwing; a folder that cannot be
    // examined reads as lacking something.
    std::error_code ec;
    if (!fs::exists(dir, ec)) return "does not exist";
    if (!fs::is_directory(dir, ec)) return "is not a folder";
    if (!fs::is_regular_file(dir / "build.json", ec)) return "has no build.json";
    return {};
}

// <prefix>/share/schoolday for an executable at <prefix>/bin/schoolday.
fs::path InstalledData(const fs::path& executable) {
    // For /usr/bin/schoolday the two parents give /usr, and the result is /usr/share/schoolday. An
    // empty path has to stop here, or the result would be a relative share/schoolday looked up
    // from the working directory.
    if (executable.empty()) return {};
    return executable.parent_path().parent_path() / "share" / "schoolday";
}

}  // namespace

bool IsContentFolder(const fs::path& dir) { return Lacks(dir).empty(); }

ContentSources ContentSources::OfThisProcess(const std::optional<fs::path>& option) {
    ContentSources s;
    s.option = option;
    if (const char* data = std::getenv("SCHOOLDAY_DATA"); data != nullptr && *data != '\0') s.environment = data;
    std::error_code ec;
    // A link that cannot be read leaves the path empty, which LocateContent takes as no install to
    // try.
    s.executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec) s.executable.clear();
#ifdef SCHOOLDAY_CONTENT_DIR
    s.buildContent = SCHOOLDAY_CONTENT_DIR;
#endif
#ifdef SCHOOLDAY_SOUNDS_DIR
    s.buildSounds = SCHOOLDAY_SOUNDS_DIR;
#endif
#ifdef SCHOOLDAY_ICON_FILE
    s.buildIcon = SCHOOLDAY_ICON_FILE;
#endif
    return s;
}

ContentLocation LocateContent(const ContentSources& s) {
    ContentLocation where;
    const fs::path installed = InstalledData(s.executable);
    where.installed = !installed.empty() && IsContentFolder(installed);

    // Either accepts the folder and fills dir and foundBy, or adds a line on why not to looked,
    // which Problem() prints later.
    auto consider = [&where](const fs::path& dir, const std::string& by) {
        if (const std::string lacks = Lacks(dir); !lacks.empty()) {
            where.looked.push_back(fmt::format("{} ({}): {}", dir.string(), by, lacks));
            return false;
        }
        where.dir = dir;
        where.foundBy = by;
        return true;
    };
    // The player's own choice stops the search, found or not.
    const bool chosen = s.option || s.environment;
    // The option wins over the variable, and a wrong --content does not fall back to
    // SCHOOLDAY_DATA.
    if (s.option)
        consider(*s.option, "--content");
    else if (s.environment)
        consider(fs::path(*s.environment), "SCHOOLDAY_DATA");
    if (!chosen) {
        if (!installed.empty()) consider(installed, "the install");
        // The found() test keeps the build tree from replacing an install that was just accepted.
        if (!where.found() && !s.buildContent.empty()) consider(s.buildContent, "the build tree");
        if (installed.empty() && s.buildContent.empty()) where.looked.push_back("(the program's own path is unknown)");
    }
    if (!where.found()) return where;

    // An installed game never reaches into a build tree, even one still on the machine.
    if (!where.installed && !s.buildSounds.empty()) where.soundFolders.push_back(s.buildSounds);
    where.soundFolders.push_back(where.dir / "sounds");
    where.icon = where.installed ? installed.parent_path() / "icons" / "hicolor" / "256x256" / "apps" / "schoolday.png"
                                 : s.buildIcon;
    return where;
}

std::string ContentLocation::Problem() const {
    if (found()) return {};
    std::string text = "no content folder was found (it holds build.json, scenes/ and prefabs/). Looked at:";
    for (const std::string& place : looked) text += "\n  " + place;
    text += "\nName one with --content DIR or SCHOOLDAY_DATA=DIR, or reinstall the game.";
    return text;
}

std::string StartProblem(const fs::path& contentDir) {
    const engine::TypeRegistry noTypes;  // the build list names no types
    const engine::SceneLoader loader(contentDir.string(), noTypes);
    engine::LoadResult result;
    const std::vector<engine::SceneLoader::BuildEntry> entries = loader.ReadBuildList(&result);
    if (result.fileFailed)
        return fmt::format("{} cannot be read: {}", (contentDir / "build.json").string(),
                           result.problems.empty() ? std::string("unknown error") : result.problems.front());
    for (const engine::SceneLoader::BuildEntry& entry : entries) {
        // The first entry with index 0 decides; a missing file of another scene does not stop the
        // start.
        if (entry.index != 0) continue;
        const fs::path scene = loader.ScenePath(entry.name);
        std::error_code ec;
        if (!fs::is_regular_file(scene, ec))
            return fmt::format("the first scene '{}' is missing: there is no {}", entry.name, scene.string());
        return {};
    }
    return fmt::format("{} lists no scene with build index 0, the scene the game starts in",
                       (contentDir / "build.json").string());
}

}  // namespace app
