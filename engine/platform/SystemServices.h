#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine/Engine.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };
const char* OrientationName(ScreenOrientation orientation);

// What the game asks of the operating system: open a link or the mail composer,
// quit, and the screen orientation. Links go to the desktop's opener program
// (xdg-open) started directly with the address as one argument — never through a
// shell, so nothing in an address is ever run as a command. Headless runs only
// log and record the address.
class SystemServices : public EngineSystem {
public:
    ~SystemServices() override;

    // The engine's services, added (headless) when the engine has none yet.
    static SystemServices& Of(Engine& engine);
    static SystemServices& Get() { return Of(Engine::Get()); }

    // Opens the address with the system. Returns false (after logging why) when the
    // address is refused or the opener could not be started.
    bool OpenURL(const std::string& url);
    // Opens the mail composer: "mailto:" + address, with subject and body percent-encoded.
    bool ComposeMail(const std::string& address, const std::string& subject, const std::string& body);

    // Off (the default): addresses are only logged and recorded.
    void SetLaunching(bool launch) { launch_ = launch; }
    bool launching() const { return launch_; }
    // The program that opens addresses; looked up on PATH when it has no '/'.
    void SetOpener(std::string program) { opener_ = std::move(program); }
    const std::string& opener() const { return opener_; }

    // The addresses opened since the last call.
    std::vector<std::string> TakeOpened();
    const std::vector<std::string>& opened() const { return opened_; }

    // The frame loop ends the program when this is set.
    void Quit();
    bool quitRequested() const { return quit_; }

    ScreenOrientation orientation() const { return orientation_; }
    void SetOrientation(ScreenOrientation orientation);

    // Collects opener processes that have ended; with `wait`, waits for all of them.
    void ReapChildren(bool wait);

    void Input() override { ReapChildren(false); }

private:
    bool Launch(const std::string& url);

    bool launch_ = false;
    std::string opener_ = "xdg-open";
    std::vector<std::string> opened_;
    std::vector<pid_t> children_;
    bool quit_ = false;
    ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
};

}  // namespace engine
