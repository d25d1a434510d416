/*
 * Registers the Animator type and gives the console access to an animator's state and parameters,
 * which exist per controller and so are not fixed fields. GetField and SetField are handed to the
 * console as a pair. Both ask the animator for the parameter's type first and then use the
 * matching typed accessor. They return nullopt for a component or field they do not know, which is
 * distinct from an error text.
 */
#include "engine/animation/AnimationRegistration.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "engine/Console.h"
#include "engine/TypeRegistry.h"
#include "engine/animation/Animator.h"

namespace engine {

void RegisterAnimationTypes(TypeRegistry& registry) { registry.Register<Animator>(); }

namespace {

bool ParseBool(const std::string& text, bool& out) {
    // The comma expression assigns `out` and then returns true. The result says whether the text
    // was understood, so "false" also returns true; other spellings such as "True" return false
    // and leave `out` alone.
    if (text == "1" || text == "true") return out = true, true;
    if (text == "0" || text == "false") return out = false, true;
    return false;
}

std::optional<std::string> GetField(Component& component, const std::string& field) {
    auto* anim = dynamic_cast<Animator*>(&component);
    if (!anim) return std::nullopt;
    // Tested before the parameters, so a parameter that is itself named "state" cannot be read
    // here, nor set in SetField.
    if (field == "state") {
        const std::string name = anim->currentStateName();
        return name.empty() ? std::string("none") : name;
    }
    const auto type = anim->ParameterType(field);
    if (!type) return std::nullopt;
    switch (*type) {
        case AnimatorParameterType::Float: return Console::Number(anim->GetFloat(field));
        case AnimatorParameterType::Int: return std::to_string(anim->GetInteger(field));
        case AnimatorParameterType::Bool: return std::string(anim->GetBool(field) ? "1" : "0");
        case AnimatorParameterType::Trigger: return std::string(anim->IsTriggerSet(field) ? "1" : "0");
    }
    return std::nullopt;
}

std::optional<std::string> SetField(Component& component, const std::string& field, const std::string& value) {
    auto* anim = dynamic_cast<Animator*>(&component);
    if (!anim) return std::nullopt;
    if (field == "state") return Console::Error("state is read only; use call or Play from code");
    const auto type = anim->ParameterType(field);
    if (!type) return std::nullopt;
    // Needed after the switch: a value that does not parse breaks out to the shared error at the
    // end. Setting a bool parameter to "yes" ends there, with the parameter unchanged.
    const char* kind = AnimatorParameterTypeName(*type);
    switch (*type) {
        case AnimatorParameterType::Float: {
            float v = 0.0f;
            if (!Console::ParseFloat(value, v)) break;
            anim->SetFloat(field, v);
            return Console::Ok();
        }
        case AnimatorParameterType::Int: {
            int v = 0;
            if (!Console::ParseInt(value, v)) break;
            anim->SetInteger(field, v);
            return Console::Ok();
        }
        case AnimatorParameterType::Bool: {
            bool v = false;
            if (!ParseBool(value, v)) break;
            anim->SetBool(field, v);
            return Console::Ok();
        }
        case AnimatorParameterType::Trigger: {
            bool v = false;
            if (!ParseBool(value, v)) break;
            // A trigger has no stored value to assign, so 1 and 0 are turned into the two separate
            // calls.
            if (v)
                anim->SetTrigger(field);
            else
                anim->ResetTrigger(field);
            return Console::Ok();
        }
    }
    return Console::Error(fmt::format("'{}' is not a value for the {} parameter '{}'", value, kind, field));
}

}  // namespace

void RegisterAnimationConsoleCommands(Console& console) {
    // The key is built by the same call that Register uses when no name is given, so it equals the
    // Animator's registered name. Registering Animator under a custom name would break that match.
    console.RegisterFieldExtension(DemangledTypeName(typeid(Animator)), Console::FieldExtension{GetField, SetField});
}

}  // namespace engine
