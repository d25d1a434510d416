#pragma once
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class Object;

// Shared between an engine object and every handle to it; the object clears
// `object` when it dies, so a handle can tell a live object from a dead one.
struct LifeToken {
    Object* object = nullptr;
    std::string lastName;  // kept for the error message after death
};

// Thrown when an empty or destroyed reference is used. The engine's callback
// wrapper logs it like any other error and the frame goes on.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of scene objects and components: a name and a life token for handles.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeToken>& Life() const { return life_; }

    virtual const std::string& GetName() const = 0;

private:
    std::shared_ptr<LifeToken> life_;
};

// Readable type name of a polymorphic object, with its namespace ("Managers::GameManagerMaster").
std::string DemangledTypeName(const std::type_info& type);

}  // namespace engine
