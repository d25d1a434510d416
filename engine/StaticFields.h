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
//
// State the game keeps private, and the managers' single instances, are registered read-only: `set`
// answers that they are read-only.
//
//     statics.RegisterReadOnly("GameManagerMaster.instance", &GameManagerMaster::instance);  // a path or none
//     statics.RegisterGetter("LevelState.failCounter", &LevelState::getfailCounter);
//     statics.RegisterGetter("PlayerCollection.ItemCollected", [] { return PlayerCollection::ItemCollected(); });

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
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
    // A variable the console may read but not change.
    template <class T>
    void RegisterReadOnly(std::string name, const T* variable) {
        static_assert(FieldValue<T>, "this variable's type is not a field kind (see engine/Fields.h)");
        if (!variable) return;
        AddGetter(std::move(name), ValueTypeOf<T>(), [variable](const std::function<void(void*)>& fn) {
            T copy = *variable;
            fn(&copy);
        });
    }
    // A value read through a function (a getter of private state), read-only.
    template <class F>
    void RegisterGetter(std::string name, F getter) {
        using T = std::remove_cvref_t<decltype(getter())>;
        static_assert(FieldValue<T>, "this getter's type is not a field kind (see engine/Fields.h)");
        AddGetter(std::move(name), ValueTypeOf<T>(), [getter](const std::function<void(void*)>& fn) {
            T copy = getter();
            fn(&copy);
        });
    }
    // Registering a name again points it at the new variable.
    void Add(std::string name, void* variable, const ValueType& type);
    // `produce` calls its argument with a copy of the current value.
    void AddGetter(std::string name, const ValueType& type,
                   std::function<void(const std::function<void(void*)>&)> produce);
    void Remove(std::string_view name);

    bool Has(std::string_view name) const;
    bool IsReadOnly(std::string_view name) const;
    std::vector<std::string> Names() const;  // sorted

    Result<std::string> Get(std::string_view name) const;
    Result<json> GetJson(std::string_view name) const;
    // References resolve in the loaded scenes.
    Status Set(std::string_view name, std::string_view text) const;

private:
    struct Entry {
        void* variable = nullptr;  // null for a read-only entry, which has `produce`
        const ValueType* type = nullptr;
        std::function<void(const std::function<void(void*)>&)> produce;
    };
    // Calls fn with the value of the entry (a read-only one: with a copy).
    static void Visit(const Entry& entry, const std::function<void(void*)>& fn);
    // The registered name that `name` starts with (the whole name, or up to a '.'), and the rest.
    const Entry* Match(std::string_view name, std::string_view& rest, std::string& error) const;

    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
