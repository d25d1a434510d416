#include "Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace engine {

Object::Object() : life_(std::make_shared<LifeToken>()) { life_->object = this; }

Object::~Object() {
    // GetName is pure here, so the name is recorded by the derived destructors' owners
    // (GameObject and Component record it before they go).
    life_->object = nullptr;
}

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : type.name();
    std::free(name);
    // Types local to a source file read better without the compiler's marker.
    const std::string anon = "(anonymous namespace)::";
    for (size_t pos; (pos = out.find(anon)) != std::string::npos;) out.erase(pos, anon.size());
    return out;
}

}  // namespace engine
