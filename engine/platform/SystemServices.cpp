/*
 * Checks, records and opens addresses through a child process, and holds the quit flag and screen
 * orientation. OpenURL turns down a malformed address, adds an accepted one to opened_, and goes
 * on to Launch only when launching is on; ComposeMail builds a mailto address and takes the same
 * path. Launch leaves the child's pid in children_, from which ReapChildren later collects it so
 * that it doesn't linger as a zombie.
 */
#include "engine/platform/SystemServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "engine/Log.h"

extern char** environ;

namespace engine {

namespace {

// An address must start with a scheme ("https:", "mailto:") and go on after it, so
// nothing can be read as an option of the opener or as a local path.
const char* RefusedBecause(const std::string& url) {
    if (url.empty()) return "the address is empty";
    // Launch passes the address on as a C string, which would end at the NUL and so differ from
    // the one recorded.
    if (url.find('\0') != std::string::npos) return "the address contains a NUL character";
    size_t i = 0;
    while (i < url.size() &&
           (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
        ++i;
    // "mailto:a" stops at the colon with i = 6 and size 8, so it passes; "https:" has nothing
    // after the colon and "/tmp/x" stops at i = 0, so both are refused.
    const bool scheme = i > 0 && std::isalpha(static_cast<unsigned char>(url[0])) && i + 1 < url.size() && url[i] == ':';
    if (!scheme) return "the address has no scheme (such as https: or mailto:)";
    return nullptr;
}

// Works on bytes, so a UTF-8 character gives one escape for each of its bytes: "a&é" becomes
// "a%26%C3%A9".
std::string PercentEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

const char* OrientationName(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    return "Unknown";
}

// Doesn't wait, so an opener still running at shutdown carries on and can't hold up the exit.
SystemServices::~SystemServices() { ReapChildren(false); }

SystemServices& SystemServices::Of(Engine& engine) {
    if (auto* services = engine.GetSystem<SystemServices>()) return *services;
    return engine.AddSystem(std::make_unique<SystemServices>());
}

bool SystemServices::OpenURL(const std::string& url) {
    if (const char* why = RefusedBecause(url)) {
        Log::Errorf("Not opening '{}': {}", url, why);
        return false;
    }
    // Recorded before the launch, so TakeOpened also lists an address whose opener failed to
    // start.
    opened_.push_back(url);
    if (!launch_) {
        Log::Infof("Open URL (headless, not launched): {}", url);
        return true;
    }
    return Launch(url);
}

bool SystemServices::ComposeMail(const std::string& address, const std::string& subject, const std::string& body) {
    return OpenURL("mailto:" + address + "?subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body));
}

bool SystemServices::Launch(const std::string& url) {
    // The argument vector holds the address as a single element; no shell parses it.
    std::vector<char> program(opener_.begin(), opener_.end());
    program.push_back('\0');
    std::vector<char> address(url.begin(), url.end());
    address.push_back('\0');
    char* argv[] = {program.data(), address.data(), nullptr};

    pid_t pid = 0;
    // posix_spawnp returns the error number itself, which is why strerror gets rc and not errno.
    const int rc = posix_spawnp(&pid, program.data(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Errorf("Could not start '{}' to open '{}': {}", opener_, url, std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    Log::Infof("Opening {} with {}", url, opener_);
    return true;
}

void SystemServices::ReapChildren(bool wait) {
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        pid_t done;
        // A signal can interrupt a blocking wait; without the retry, that -1 would reach the erase
        // below and drop a child that is still running.
        do {
            done = waitpid(*it, &status, wait ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0) {
            ++it;
            continue;
        }
        if (done > 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            Log::Warningf("'{}' ended with status {}", opener_, WEXITSTATUS(status));
        it = children_.erase(it);  // ended, or no longer ours to wait for
    }
}

std::vector<std::string> SystemServices::TakeOpened() {
    std::vector<std::string> out;
    out.swap(opened_);
    return out;
}

void SystemServices::Quit() {
    if (!quit_) Log::Info("Quit requested");
    quit_ = true;
}

void SystemServices::SetOrientation(ScreenOrientation orientation) {
    if (orientation != orientation_) Log::Infof("Screen orientation: {}", OrientationName(orientation));
    orientation_ = orientation;
}

}  // namespace engine
