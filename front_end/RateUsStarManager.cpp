/*
 * Drives the rating pop-up and loads the link texts it needs. Awake copies the mail texts from the
 * links file into the component and sets the opening look. OnClicked then turns a star index into
 * lit stars and a choice between the store button and the mail button, while SendEmail checks the
 * address before passing the mail to the system's composer. Faulty content or a missing image is
 * logged and the code carries on with empty texts or an unchanged star.
 */
#include "front_end/RateUsStarManager.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/JsonError.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Image.h"

namespace {

constexpr int kStars = 5;

// A bad entry costs only its own text, which becomes empty, while the others still load. The
// contains test comes first because at() throws on a path that does not exist.
std::string TextAt(const nlohmann::json& doc, const nlohmann::json::json_pointer& where, const std::string& file) {
    if (!doc.contains(where) || !doc.at(where).is_string()) {
        engine::Log::Errorf("{}: \"{}\" is missing or not a text", file, where.to_string());
        return {};
    }
    return doc.at(where).get<std::string>();
}

}  // namespace

GameLinks GameLinks::LoadFile(const std::string& path) {
    GameLinks links;
    std::ifstream in(path);
    if (!in) {
        engine::Log::Errorf("Cannot read the game's links from {}", path);
        return links;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const std::optional<nlohmann::json> parsed = engine::ParseContentJson(text, error);
    // Valid JSON that is an array or a plain value is refused too, as the lookups below expect an
    // object. In that case the parser has no error to report, so the message is chosen here.
    if (!parsed || !parsed->is_object()) {
        engine::Log::Errorf("{}: {}", path, parsed ? "not a JSON object" : error);
        return links;
    }
    const nlohmann::json& doc = *parsed;
    using ptr = nlohmann::json::json_pointer;
    links.storePage = TextAt(doc, ptr("/storePage"), path);
    links.mailAddress = TextAt(doc, ptr("/feedbackMail/address"), path);
    links.mailSubject = TextAt(doc, ptr("/feedbackMail/subject"), path);
    links.mailBody = TextAt(doc, ptr("/feedbackMail/body"), path);
    return links;
}

GameLinks GameLinks::Load() {
    const engine::SceneLoader* loader = engine::SceneLoader::Current();
    const std::string content = loader ? loader->contentDir() : std::string(SCHOOLDAY_CONTENT_DIR);
    return LoadFile(content + "/settings/links.json");
}

void RateUsStarManager::Awake() {
    const GameLinks links = GameLinks::Load();
    // Whatever these three fields held before Awake is replaced, with an empty text where the
    // lookup failed.
    mailto = links.mailAddress;
    subject = links.mailSubject;
    body = links.mailBody;

    // The size test guards the access to stars[4]. Only that fifth star is made transparent here;
    // the others keep the look the scene gave them.
    if (stars.size() < kStars)
        engine::Log::Errorf("RateUsStarManager on '{}' has {} stars; it needs {}", gameObject().name, stars.size(), kStars);
    else
        SetColorAlpha(stars[4], 0.0f);
    buttonWriteUs->SetActive(false);
}

void RateUsStarManager::SetColorAlpha(const engine::Ref<engine::GameObject>& obj, float alpha) {
    auto image = obj->GetComponent<engine::Image>();
    if (!image) {
        engine::Log::Errorf("The star '{}' has no image", obj->name);
        return;
    }
    image->SetAlpha(alpha);
}

// The index counts from 0, so the rating is num + 1. With the default threshold of 2.5, num = 1
// lights two stars and offers the mail, while num = 2 lights three and offers the store.
void RateUsStarManager::OnClicked(int num) {
    if (num < 0 || num >= static_cast<int>(stars.size())) {
        engine::Log::Errorf("RateUsStarManager.OnClicked: no star {} (there are {})", num, stars.size());
        return;
    }
    for (int i = 0; i < static_cast<int>(stars.size()); ++i) SetColorAlpha(stars[static_cast<std::size_t>(i)], i <= num ? 1.0f : 0.0f);
    const float chosen = static_cast<float>(num + 1);
    // The two tests are opposites, so showing one button hides the other.
    buttonRateUs->SetActive(numberOfStarsToAcceptReview <= chosen);
    buttonWriteUs->SetActive(chosen < numberOfStarsToAcceptReview);
}

void RateUsStarManager::test() { StartSequence(StarAnimation()); }

// Plays the rating through OnClicked, one star every 0.3 seconds, so the buttons change along with
// the stars. After a further second it fades out the stars from index 4 on, which with five stars
// is just the last; the buttons stay as the last OnClicked left them.
engine::Sequence RateUsStarManager::StarAnimation() {
    for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
        engine::Log::Info("t");
        OnClicked(i);
        co_await engine::Wait(0.3);
    }
    co_await engine::Wait(1.0);
    for (int i = 4; i < static_cast<int>(stars.size()); ++i) {
        engine::Log::Info("t2");
        SetColorAlpha(stars[static_cast<std::size_t>(i)], 0.0f);
        co_await engine::Wait(0.7);
    }
}

bool RateUsStarManager::AddressIsSafe() const {
    if (mailto.empty()) {
        engine::Log::Error("The feedback mail has no address");
        return false;
    }
    // The address goes in as it is, so it must not be able to start the query or add fields.
    for (unsigned char ch : mailto) {
        // The loop variable is unsigned because isspace and iscntrl are undefined for negative
        // values other than EOF. An address like "a?cc=b" is refused at its "?", which would
        // otherwise begin the query.
        if (ch == '?' || ch == '&' || ch == '#' || ch == '%' || std::isspace(ch) || std::iscntrl(ch)) {
            engine::Log::Errorf("The feedback mail address \"{}\" contains a character that would change the mail link",
                                mailto);
            return false;
        }
    }
    return true;
}

void RateUsStarManager::SendEmail() {
    // The check has already logged the reason, so a refusal ends here without a second message.
    if (!AddressIsSafe()) return;
    // The mail composer percent-encodes the subject and body, so a space or "&" in them stays text.
    auto& system = engine::SystemServices::Get();
    // The last opened entry is read only after the composer reports success, as back() needs a
    // list that is not empty.
    if (system.ComposeMail(mailto, subject, body)) engine::Log::Info("url to open : " + system.opened().back());
}

void RateUsStarManager::describe(engine::Fields& f) {
    f.field("numberOfStarsToAcceptReview", &RateUsStarManager::numberOfStarsToAcceptReview);
    f.field("stars", &RateUsStarManager::stars);
    f.field("buttonRateUs", &RateUsStarManager::buttonRateUs);
    f.field("buttonWriteUs", &RateUsStarManager::buttonWriteUs);
    f.field("mailto", &RateUsStarManager::mailto);
    f.field("subject", &RateUsStarManager::subject);
    f.field("body", &RateUsStarManager::body);
    f.op("test", &RateUsStarManager::test);
    f.op("OnClicked", &RateUsStarManager::OnClicked);
    f.op("SendEmail", &RateUsStarManager::SendEmail);
}
