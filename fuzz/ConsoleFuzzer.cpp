// The console's command line: up to eight lines of the input are fed, one by one, to a console on a small
// live scene (the roadside-talk test scene: managers, a talk button, an NPC, a pedestrian, animators), which
// is loaded afresh for every input. Every answer must keep the console's protocol: one line, or several
// lines of which the last reads "end".
//
// Commands that legitimately take long or touch the outside are left out, as a script that asked for
// them would get exactly that: stepping or running more than a second of frames, loading the game's big
// scenes, and writing screenshots to a file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineSetup.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr const char* kScene = "tests/NpcTalkTest";
constexpr std::size_t kMaxLines = 8;

bool Allowed(const std::string& line) {
    std::vector<std::string> words;
    if (!engine::Console::SplitWords(line, words) || words.empty()) return true;
    const std::string& command = words[0];
    if (command == "load" || command == "screenshot") return false;
    if (command == "step" && words.size() > 1) {
        int frames = 0;
        return !engine::Console::ParseInt(words[1], frames) || frames <= 60;
    }
    if (command == "run" && words.size() > 1) {
        double seconds = 0;
        return !engine::Console::ParseDouble(words[1], seconds) || seconds <= 1.0;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    engine::Engine& engine = fuzz::SharedEngine();
    static const bool registered = [&engine] {
        static engine::SceneLoader loader(fuzz::ContentDir(), fuzz::Registry());
        engine.scenes().Register(kScene, -1, [](engine::Scene& s) { return loader.LoadScene(s, kScene).ok(); });
        return true;
    }();
    (void)registered;
    // A fresh console each time: "quit" finishes one for good.
    auto console = std::make_unique<engine::Console>(engine, &fuzz::Registry());
    engine::RegisterAllEngineConsoleCommands(*console);
    engine::Time::timeScale = 1.0f;
    fuzz::Require(engine.scenes().LoadSceneNow(kScene), "the console's scene did not load cleanly");
    engine::Log::Clear();

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t n = 0; n < kMaxLines && start <= input.size(); ++n) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string line(input.substr(start, end - start));
        start = end + 1;
        if (!Allowed(line)) continue;

        const std::string answer = console->Execute(line);
        // An empty answer is fine: a query of an empty text answers its value alone, which is nothing.
        if (answer.empty()) continue;
        const std::size_t lastBreak = answer.rfind('\n');
        if (lastBreak != std::string::npos)
            fuzz::Require(answer.substr(lastBreak + 1) == "end",
                          "a multi-line answer does not end with \"end\": " + line + " -> " + answer);
        if (console->finished()) break;
    }
    engine::Log::Clear();
    return 0;
}
