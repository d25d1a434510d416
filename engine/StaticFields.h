#pragma once
// Process-wide state that the console reads and writes with `static CLASS.FIELD` and
// `static CLASS.FIELD = VALUE`: game code registers its static variables by name once at start-up,
//
//     engine::StaticFields::Global().Register("LevelState.CurrentLevel", &LevelState::CurrentLevel);
//     engine::StaticFields::Global().Register("LevelObjectsController.Names", &LevelObjectsController::Names);
//
// Any field kind of engine/Fields.h works (int, bool, float, std::string, std::vector<std::string>,
// lists of references...). Values print and parse as the console's text forms (a list prints its items
// joined by ","; it reads a JSON array or items separated by ","). A name may go on with a dotted path
// into the value ("LevelObjectsController.Names.0"). The variables must live for the whole process
// (statics do).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Fields.h"
#include "engine/TypeRegistry.h"

namespace engine {

class StaticFields {
public:
    // The one the game and the console share.
    static StaticFields& Global();

    template <class T>
    void Register(std::string name, T* variable) {
        static_assert(FieldValue<T>, "this variable's type is not a field kind (see engine/Fields.h)");
        Add(std::move(name), variable, ValueTypeOf<T>());
    }
    // Registering a name again points it at the new variable.
    void Add(std::string name, void* variable, const ValueType& type);
    void Remove(std::string_view name);

    bool Has(std::string_view name) const;
    std::vector<std::string> Names() const;  // sorted

    Result<std::string> Get(std::string_view name) const;
    Result<json> GetJson(std::string_view name) const;
    // References resolve in the loaded scenes.
    Status Set(std::string_view name, std::string_view text) const;

private:
    struct Entry {
        void* variable;
        const ValueType* type;
    };
    // The registered name that `name` starts with (the whole name, or up to a '.'), and the rest.
    const Entry* Match(std::string_view name, std::string_view& rest, std::string& error) const;

    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
