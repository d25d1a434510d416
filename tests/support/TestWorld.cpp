#include "support/TestWorld.h"

namespace testing_support {

TestWorld::TestWorld() : echo_(engine::Log::Echo()) {
    engine::Log::SetEcho(false);
    engine::Log::Clear();
}

TestWorld::~TestWorld() { engine::Log::SetEcho(echo_); }

engine::GameObject& TestWorld::Create(const std::string& name, engine::GameObject* parent) {
    return engine_.activeScene().CreateObject(name, parent ? &parent->transform() : nullptr);
}

int TestWorld::ErrorCount() const {
    int n = 0;
    for (const auto& l : engine::Log::Peek()) n += l.level == engine::LogLevel::Error;
    return n;
}

}  // namespace testing_support
