/*
 * Checks and runs calls that are described as data: an object path, a component, an operation and
 * an argument. Reading a call from JSON resolves it at once when a registry is at hand, which
 * reports mistakes at load time and keeps the target object. Invoke later starts from that kept
 * object but looks the component and operation up afresh, so it copes with changes in between.
 * Resolve returns its error as text, while Invoke logs it and returns false.
 */
#include "engine/BoundCall.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/TypeRegistry.h"

namespace engine {

std::string BoundCall::Describe() const {
    std::string out = fmt::format("{} [{}].{}", target.empty() ? "(no target)" : target,
                                  component.empty() ? "(no component)" : component,
                                  operation.empty() ? "(no operation)" : operation);
    // A string argument is shown without JSON quotes and anything else as JSON, so a list appears
    // as ([2,0]).
    if (!argument.is_null()) out += "(" + (argument.is_string() ? argument.get<std::string>() : argument.dump()) + ")";
    return out;
}

std::string BoundCall::Resolve(ReadContext& ctx) {
    // Cleared first and set again only after the last check, so a failed Resolve leaves no target
    // from an earlier one.
    resolvedTarget.Reset();
    if (!ctx.registry) return fmt::format("bound call {}: no type registry to check it against", Describe());
    registry = ctx.registry;
    // The raw registry pointer cannot tell whether the registry still exists; this weak token can,
    // and Invoke tests it before using the pointer.
    registryLife = ctx.registry->Life();
    auto fail = [&](const std::string& why) { return fmt::format("bound call {}: {}", Describe(), why); };
    if (target.empty() || component.empty() || operation.empty())
        return fail("a bound call needs a target, a component and an operation");
    std::string error;
    Ref<GameObject> object = ctx.Resolve(target, error);
    if (!object) return fail(error.empty() ? fmt::format("no object at path \"{}\"", target) : error);
    const TypeInfo* type = nullptr;
    if (!ctx.registry->FindComponent(*object, component, &type, &error)) return fail(error);
    const std::vector<const OpDef*> forms = type->fields.FindOps(operation);
    if (forms.empty()) return fail(fmt::format("{} has no operation \"{}\"", type->name, operation));
    // The form the argument fits: a list of N for one of N >= 2, else one argument or none.
    const OpDef* op = forms.front();
    // If no form fits, op stays the first one and the checks below word their error after it. With
    // forms taking one and two arguments, null fits neither, while [2, 0] fits both and the later
    // form wins. The choice serves these checks alone, since Invoke passes the operation by name.
    for (const OpDef* form : forms) {
        const std::size_t n = form->arguments.size();
        if ((n >= 2 && argument.is_array() && argument.size() == n) || (n == 1 && !argument.is_null()) ||
            (n == 0 && argument.is_null()))
            op = form;
    }
    const std::size_t wanted = op->arguments.size();
    if (wanted == 1 && argument.is_null())
        return fail(fmt::format("{}.{} takes a {} argument", type->name, operation, op->argument->Name()));
    if (wanted == 0 && !argument.is_null())
        return fail(fmt::format("{}.{} takes no argument", type->name, operation));
    if (wanted >= 2 && (!argument.is_array() || argument.size() != wanted))
        return fail(fmt::format("{}.{} takes {} arguments, given as a list of {}", type->name, operation, wanted,
                                wanted));
    resolvedTarget = object;
    return {};
}

std::string BoundCall::Resolve(const TypeRegistry& reg) {
    ReadContext ctx;
    ctx.registry = &reg;
    return Resolve(ctx);
}

bool BoundCall::Invoke() const {
    if (!registry || registryLife.expired()) {
        Log::Errorf("bound call {}: it was never resolved against a live type registry", Describe());
        return false;
    }
    Ref<GameObject> object = resolvedTarget;
    // A target that was resolved and has since been destroyed is not searched for by path again;
    // it ends in the error below.
    if (!object && !resolvedTarget.Token()) {
        // Made in code rather than read from a file: look the target up now.
        if (Engine::Current()) object = GameObject::Find(target);
    }
    if (!object) {
        Log::Errorf("bound call {}: the target object is gone", Describe());
        return false;
    }
    const TypeInfo* type = nullptr;
    std::string error;
    // Looked up on each call, so a component removed or replaced since Resolve is noticed here.
    Ref<Component> c = registry->FindComponent(*object, component, &type, &error);
    if (!c) {
        Log::Errorf("bound call {}: {}", Describe(), error);
        return false;
    }
    const Status status = registry->CallJson(*c, *type, operation, argument);
    if (!status) {
        Log::Errorf("bound call {}: {}", Describe(), status.error);
        return false;
    }
    return true;
}

namespace {

class BoundCallType final : public ValueType {
public:
    std::string Name() const override { return "BoundCall"; }
    json ToJson(const void* v) const override {
        const auto& call = *static_cast<const BoundCall*>(v);
        json out = {{"target", call.target}, {"component", call.component}, {"operation", call.operation}};
        // A null argument is left out, and reading the result back gives null again.
        if (!call.argument.is_null()) out["argument"] = call.argument;
        return out;
    }
    std::string ToText(const void* v) const override { return static_cast<const BoundCall*>(v)->Describe(); }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        if (!in.is_object()) {
            ctx.Problem("expected a bound call {\"target\", \"component\", \"operation\", \"argument\"}");
            return false;
        }
        BoundCall read;
        bool ok = true;
        // Goes on after a bad key, so one read reports the problems of all keys.
        for (const auto& [key, item] : in.items()) {
            std::string* text = key == "target"      ? &read.target
                                : key == "component" ? &read.component
                                : key == "operation" ? &read.operation
                                                     : nullptr;
            // Tested before the unknown-key branch because text is null for "argument" too.
            if (key == "argument") {
                read.argument = item;
            } else if (!text) {
                ReadContext::Step step(ctx, key);
                ctx.Problem(fmt::format("a bound call has no key \"{}\"", key));
                ok = false;
            } else if (!item.is_string()) {
                ReadContext::Step step(ctx, key);
                ctx.Problem("expected a string");
                ok = false;
            } else {
                *text = item.get<std::string>();
            }
        }
        // Without a registry the call is parsed but not resolved, and Invoke will refuse it until
        // Resolve has run.
        if (ctx.registry) {
            const std::string error = read.Resolve(ctx);
            if (!error.empty()) {
                ctx.Problem(error);
                ok = false;
            }
        }
        *static_cast<BoundCall*>(v) = std::move(read);
        // The call has been stored by now even if problems were reported; only input that is not
        // an object leaves the caller's value untouched.
        return ok;
    }
};

}  // namespace

const ValueType& ValueTypeFor<BoundCall>::Get() {
    // Built on the first call and shared from then on, so callers may keep the reference.
    static const BoundCallType type;
    return type;
}

}  // namespace engine
