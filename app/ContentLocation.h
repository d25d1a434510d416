#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Where the game's content folder is (build.json, scenes/, prefabs/, animators/, timelines/, settings/ and
// sounds/), looked for in this order:
//   1. --content DIR
//   2. $SCHOOLDAY_DATA
//   3. the install's share/schoolday, found from the executable's own path (<prefix>/bin/schoolday)
//   4. the source tree's content/ that a developer build was made from
// A folder named by the player (1, 2) must be a content folder: a wrong one is a mistake to report, not a
// reason to quietly play something else. The generated sound clips are in the content's sounds/; a
// developer build also finds them in its build tree.
struct ContentSources {
    std::optional<std::filesystem::path> option;   // --content
    std::optional<std::string> environment;        // $SCHOOLDAY_DATA (empty counts as unset)
    std::filesystem::path executable;              // the running program, /proc/self/exe
    std::filesystem::path buildContent;            // the source tree's content/ (compiled in)
    std::filesystem::path buildSounds;             // the build tree's generated clips (compiled in)
    std::filesystem::path buildIcon;               // the build tree's generated window icon (compiled in)

    // This process's: the environment, /proc/self/exe and the folders the build was made with.
    static ContentSources OfThisProcess(const std::optional<std::filesystem::path>& option);
};

struct ContentLocation {
    std::filesystem::path dir;                      // empty when no content folder was found
    std::string foundBy;                            // "--content", "SCHOOLDAY_DATA", "the install", "the build tree"
    std::vector<std::string> looked;                // every place tried and why it would not do, in order
    std::vector<std::filesystem::path> soundFolders;  // where the clips are looked for, in order
    std::filesystem::path icon;                     // the window icon (may not exist)
    bool installed = false;                         // the executable runs from an install

    bool found() const { return !dir.empty(); }
    // What is missing and where it looked, for the player (several lines, no trailing newline).
    std::string Problem() const;
};

// True when `dir` holds a content folder's build.json.
bool IsContentFolder(const std::filesystem::path& dir);

ContentLocation LocateContent(const ContentSources& sources);

// What is wrong with a content folder for starting the game: build.json unreadable or listing no scene with
// build index 0, or that scene's file missing. Empty when the game can start from it.
std::string StartProblem(const std::filesystem::path& contentDir);

}  // namespace app
