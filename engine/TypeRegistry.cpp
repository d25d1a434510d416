/*
 * Keeps the entries of the component types and reaches their fields and operations at run time
 * from dotted paths and text or JSON values. Each get, set and call on a component funnels into
 * VisitFieldPath, which alternates with VisitValuePath, one field or list step at a time, and
 * hands the value at the end to a visitor that converts, parses or runs something on it. The
 * visitor's bool travels back out through the same steps and decides whether a written value is
 * kept. Versions taking a GameObject first resolve the type name to a live component, then
 * forward. Failures come back as text built along the way.
 */
#include "engine/TypeRegistry.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <exception>

#include "engine/Log.h"

namespace engine {

namespace {

// The first step of a dotted path and the rest after its '.'.
std::pair<std::string_view, std::string_view> SplitStep(std::string_view path) {
    // "dialogs.0.iterator" gives "dialogs" and "0.iterator"; "speed" gives "speed" and an empty
    // rest. An empty rest means the value is reached, so "speed." ends at the same place as
    // "speed".
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos) return {path, {}};
    return {path.substr(0, dot), path.substr(dot + 1)};
}

// The whole text must be digits: "3x" stops before the end and "-1" does not parse for an unsigned
// type. A number too large for size_t comes back as an error code, so it is refused rather than
// wrapped.
bool ParseIndex(std::string_view text, std::size_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// For "GameManagerMaster" the part left in front is "Managers::", which ends on the boundary, so
// it matches. "Master" leaves "Managers::GameManager" and does not. The size test demands at least
// one character before the "::".
bool NameMatches(const TypeInfo& type, std::string_view asked) {
    if (asked.empty()) return false;
    if (type.name == asked) return true;
    // "GameManagerMaster" or "Managers::GameManagerMaster" for "Managers::GameManagerMaster"; a partial
    // qualification ends on a namespace boundary.
    return type.name.size() > asked.size() + 2 && std::string_view(type.name).ends_with(asked) &&
           std::string_view(type.name).substr(0, type.name.size() - asked.size()).ends_with("::");
}

// `from` is the number of problems noted before the attempt, so in a shared context an older
// problem is not reported as the cause of this failure. With 2 noted before, problems[2] is the
// one returned; with nothing new, a general message stands in.
std::string FirstProblem(const ReadContext& ctx, std::size_t from) {
    if (ctx.problems.size() <= from) return "the value could not be read";
    const ValueProblem& p = ctx.problems[from];
    return p.path.empty() ? p.message : p.path + ": " + p.message;
}

}  // namespace

// Goes through the components in the object's order. Those waiting to be destroyed are passed
// over, and an entry without isInstance matches nothing. A component of a derived type counts as a
// match.
Ref<Component> TypeInfo::FindOn(const GameObject& object) const {
    for (const auto& c : object.components())
        if (!object.IsPendingDestroy(*c) && isInstance && isInstance(*c)) return Ref<Component>(c.get());
    return {};
}

// ---- paths ----

std::string VisitValuePath(void* value, const ValueType& type, std::string_view path, bool write,
                           const std::function<bool(void* value, const ValueType& type)>& fn) {
    // End of the path. The visitor's answer is dropped here; when writing, VisitFieldPath has
    // wrapped the visitor to catch that answer itself.
    if (path.empty()) {
        fn(value, type);
        return {};
    }
    const auto [step, rest] = SplitStep(path);
    // A list consumes one step as an index, then goes on inside the element with the rest. The
    // index is checked against the size before VisitElement is asked for it.
    if (type.IsList()) {
        std::size_t index = 0;
        if (!ParseIndex(step, index)) return fmt::format("\"{}\" is not an index into a {}", step, type.Name());
        const std::size_t size = type.ListSize(value);
        if (index >= size) return fmt::format("index {} is out of range (the list has {} items)", index, size);
        std::string error;
        // The element is visited inside a callback, so an error from further down has to leave
        // through the outer variable.
        type.VisitElement(value, index, [&, rest = rest](void* element) {
            error = VisitValuePath(element, *type.ElementType(), rest, write, fn);
        });
        return error;
    }
    // A record gets the whole path, not the rest, because VisitFieldPath splits off the step
    // itself. The owner has no component here, only the record's address and type id.
    if (const Fields* fields = type.RecordFields()) {
        return VisitFieldPath(*fields, FieldOwner{nullptr, value, type.RecordTypeId()}, path, write, fn);
    }
    // Neither a list nor a record, yet steps are left: "speed.x" on a plain number ends here.
    return fmt::format("a {} has no part \"{}\"", type.Name(), step);
}

// Takes one step by field name and leaves the rest to VisitValuePath, which returns here for a
// nested record. "dialogs.0.iterator" finds the field dialogs, steps to element 0, then comes back
// with "iterator" and calls fn on that value.
std::string VisitFieldPath(const Fields& fields, const FieldOwner& owner, std::string_view path, bool write,
                           const std::function<bool(void* value, const ValueType& type)>& fn) {
    const auto [step, rest] = SplitStep(path);
    const FieldDef* def = fields.Find(step);
    if (!def) return fmt::format("no field \"{}\"", step);
    // Refused before the field is touched, so fn has not run. RunOp searches for the words "is
    // read-only" in this message to decide on a second try, so the wording must change in both
    // places together.
    if (write && !def->hasSetter) return fmt::format("the field \"{}\" is read-only", step);
    std::string error;
    bool reached = false;
    if (write) {
        reached = def->write(owner, [&, rest = rest](void* value) {
            // Each field on the path adds one such wrapper around fn, so fn's answer reaches the
            // keep of every level. A nested record is thus kept by its outer fields only when fn
            // agreed and no step below failed.
            bool keep = false;
            error = VisitValuePath(value, *def->type, rest, true, [&](void* v, const ValueType& t) {
                keep = fn(v, t);
                return keep;
            });
            return error.empty() && keep;
        });
    } else {
        // On a read fn's answer decides nothing, which is why the reading visitors in this file
        // simply return false.
        reached = def->read(owner, [&, rest = rest](const void* value) {
            // Reading only: the visitor is told not to change the value.
            error = VisitValuePath(const_cast<void*>(value), *def->type, rest, false, fn);
        });
    }
    // Takes precedence over any error the visitor left behind.
    if (!reached) return fmt::format("the field \"{}\" is not on this object's type", step);
    return error;
}

// ---- registry ----

TypeRegistry::TypeRegistry() : life_(std::make_shared<const TypeRegistry*>(this)) {}
// life_ is released with the registry, so the weak pointers handed out by Life() expire and their
// holders can tell that it is gone.
TypeRegistry::~TypeRegistry() = default;

// Register calls this before the type's own describe, so "enabled" comes ahead of the type's
// fields. Writing goes through SetEnabled rather than straight into a member.
void TypeRegistry::AddBehaviourFields(Fields& fields) {
    fields.field("enabled", &Behaviour::enabled, &Behaviour::SetEnabled);
}

// Takes ownership of the entry. The pointer returned stays owned by the registry; null means the
// name was refused and the new entry is discarded.
TypeInfo* TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    // The last "::" counts: in "Managers::GameManagerMaster" it is at 8, so the short name starts
    // at 10. A name without a namespace is its own short name.
    const std::size_t colon = info->name.rfind("::");
    info->shortName = colon == std::string::npos ? info->name : info->name.substr(colon + 2);
    for (auto& existing : types_) {
        // The new contents are moved into the existing object instead of replacing it, so TypeInfo
        // pointers already handed out stay valid and the entry keeps its place in the registration
        // order.
        if (existing->type == info->type) {
            byType_.erase(existing->type);
            *existing = std::move(*info);
            byType_[existing->type] = existing.get();
            return existing.get();
        }
        if (existing->name == info->name) {
            Log::Errorf("component type name \"{}\" is taken by another type; not registered", info->name);
            return nullptr;
        }
    }
    // Entries are held by unique_ptr, so their addresses survive growth of the vector; byType_ and
    // callers keep plain pointers to them.
    types_.push_back(std::move(info));
    byType_[types_.back()->type] = types_.back().get();
    return types_.back().get();
}

// An exact name wins outright, so a type "Door" without a namespace is found even when
// "Game::Door" exists too. Only then are partial names tried, and these must fit exactly one type.
// `error` is left alone on success.
const TypeInfo* TypeRegistry::Find(std::string_view name, std::string* error) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    std::vector<const TypeInfo*> matches;
    for (const auto& t : types_)
        if (NameMatches(*t, name)) matches.push_back(t.get());
    if (matches.size() == 1) return matches.front();
    if (error) {
        if (matches.empty()) {
            *error = fmt::format("unknown component type \"{}\"", name);
        } else {
            // Lists each candidate by its qualified name, so the caller can see what to type
            // instead.
            std::string names;
            for (const auto* m : matches) names += (names.empty() ? "" : ", ") + m->name;
            *error = fmt::format("the component type \"{}\" is ambiguous ({})", name, names);
        }
    }
    return nullptr;
}

// typeid looks at the object's real type, which gives the exact entry when there is one. The
// fallback goes in registration order: for an unregistered derived type, a base registered earlier
// is chosen over a closer one registered later.
const TypeInfo* TypeRegistry::FindFor(const Component& component) const {
    if (auto it = byType_.find(std::type_index(typeid(component))); it != byType_.end()) return it->second;
    for (const auto& t : types_)
        if (t->isInstance && t->isInstance(component)) return t.get();
    return nullptr;
}

std::vector<std::string> TypeRegistry::TypeNames() const {
    std::vector<std::string> names;
    for (const auto& t : types_) names.push_back(t->name);
    std::sort(names.begin(), names.end());
    return names;
}

// In registration order, unlike TypeNames. The pointers are borrowed from the registry.
std::vector<const TypeInfo*> TypeRegistry::Types() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

// `type` is written in every case: null for an unknown name, and the entry even when the object
// has no such component. A non-empty result therefore implies a non-null type, which the callers
// below rely on when they dereference it.
Ref<Component> TypeRegistry::FindComponent(const GameObject& object, std::string_view typeName, const TypeInfo** type,
                                           std::string* error) const {
    const TypeInfo* info = Find(typeName, error);
    if (type) *type = info;
    if (!info) return {};
    Ref<Component> found = info->FindOn(object);
    if (!found && error) *error = fmt::format("{} has no {}", object.Path(), info->name);
    return found;
}

Result<json> TypeRegistry::GetJson(const Component& component, const TypeInfo& type, std::string_view path) const {
    json out;
    // FieldOwner takes a mutable component, hence the cast; the path is followed with write false.
    // The value is converted inside the visitor because a getter may supply only a temporary, as
    // with "enabled".
    const std::string error = VisitFieldPath(type.fields, FieldOwner{const_cast<Component*>(&component)}, path, false,
                                             [&](void* value, const ValueType& t) {
                                                 out = t.ToJson(value);
                                                 return false;
                                             });
    if (!error.empty()) return Result<json>::Fail(fmt::format("{}.{}: {}", type.name, path, error));
    return Result<json>::Ok(std::move(out));
}

Result<std::string> TypeRegistry::GetText(const Component& component, const TypeInfo& type,
                                          std::string_view path) const {
    std::string out;
    const std::string error = VisitFieldPath(type.fields, FieldOwner{const_cast<Component*>(&component)}, path, false,
                                             [&](void* value, const ValueType& t) {
                                                 out = t.ToText(value);
                                                 return false;
                                             });
    if (!error.empty()) return Result<std::string>::Fail(fmt::format("{}.{}: {}", type.name, path, error));
    return Result<std::string>::Ok(std::move(out));
}

Status TypeRegistry::SetText(Component& component, const TypeInfo& type, std::string_view path, std::string_view text,
                             ReadContext* given) const {
    ReadContext local;
    local.registry = this;
    ReadContext& ctx = given ? *given : local;
    const std::size_t before = ctx.problems.size();
    bool ok = false;
    std::string error;
    // Parsing and setters run in here, and what they throw becomes the error text instead of
    // leaving the function.
    try {
        error = VisitFieldPath(type.fields, FieldOwner{&component}, path, true, [&](void* value, const ValueType& t) {
            // Text that cannot be parsed answers false, so the field is told not to keep the
            // value. SetJson chooses otherwise.
            ok = t.FromText(value, text, ctx);
            return ok;
        });
    } catch (const std::exception& e) {
        error = fmt::format("setting it threw: {}", e.what());
    }
    // A path error or exception comes first, since then ok says nothing about the text. Only with
    // the field reached does a false ok mean that the text itself was unreadable.
    if (!error.empty()) return Status::Fail(fmt::format("{}.{}: {}", type.name, path, error));
    if (!ok) return Status::Fail(fmt::format("{}.{}: {}", type.name, path, FirstProblem(ctx, before)));
    return Status::Ok();
}

Status TypeRegistry::SetJson(Component& component, const TypeInfo& type, std::string_view path, const json& value,
                             ReadContext& ctx) const {
    const std::size_t before = ctx.problems.size();
    // Lives until the return, so ctx.where still includes this path when the messages below are
    // built from it.
    ReadContext::Step step(ctx, path);
    bool ok = false;
    std::string error;
    try {
        error = VisitFieldPath(type.fields, FieldOwner{&component}, path, true, [&](void* v, const ValueType& t) {
            ok = t.FromJson(v, value, ctx);
            // A getter/setter field takes whatever could be read.
            return true;
        });
    } catch (const std::exception& e) {
        error = fmt::format("setting it threw: {}", e.what());
    }
    if (!error.empty()) {
        // Path errors and exceptions did not come from FromJson, so they are added to the problems
        // here for a caller that reads only the context.
        ctx.problems.push_back({ctx.where, error});
        return Status::Fail(ctx.where + ": " + error);
    }
    // A partly read value is kept and still reported: even with ok true, a problem added since
    // `before` makes the result a failure.
    if (!ok || ctx.problems.size() > before) return Status::Fail(FirstProblem(ctx, before));
    return Status::Ok();
}

Result<std::string> TypeRegistry::GetText(const GameObject& object, std::string_view typeName,
                                          std::string_view path) const {
    const TypeInfo* type = nullptr;
    std::string error;
    Ref<Component> c = FindComponent(object, typeName, &type, &error);
    if (!c) return Result<std::string>::Fail(error);
    return GetText(*c, *type, path);
}

Status TypeRegistry::SetText(const GameObject& object, std::string_view typeName, std::string_view path,
                             std::string_view text) const {
    const TypeInfo* type = nullptr;
    std::string error;
    Ref<Component> c = FindComponent(object, typeName, &type, &error);
    if (!c) return Status::Fail(error);
    return SetText(*c, *type, path, text);
}

namespace {

// "(int, float)": the kinds an operation takes, for messages.
std::string ArgumentKinds(const OpDef& op) {
    std::string out;
    for (const ValueType* t : op.arguments) out += (out.empty() ? "" : ", ") + t->Name();
    return "(" + out + ")";
}

using ParseArgument = std::function<bool(std::size_t, void*, const ValueType&, ReadContext&)>;

// Runs the owner's operation with `given` arguments, each parsed by `parse(index, value, kind, ctx)`;
// the text of a returned value goes to `result`. `ownerName` names the owner in messages.
Status RunOpOn(const TypeRegistry& registry, const Fields& fields, const FieldOwner& owner, const std::string& ownerName,
               std::string_view operation, std::size_t given, const ParseArgument& parse, std::string* result) {
    // Picks the form by argument count, checks the count, then parses and runs. Nothing is parsed
    // or run before the count fits.
    const std::vector<const OpDef*> forms = fields.FindOps(operation);
    if (forms.empty()) return Status::Fail(fmt::format("{} has no operation \"{}\"", ownerName, operation));
    // The first form stands in when no count fits, so the messages below have something to
    // describe.
    const OpDef* op = forms.front();
    for (const OpDef* form : forms)
        if (form->arguments.size() == given) op = form;
    const std::size_t wanted = op->arguments.size();
    // With the forms (int) and (int, float) and 3 given, the message reads "takes (int) or (int,
    // float), got 3 arguments".
    if (given != wanted && forms.size() > 1) {
        std::string kinds;
        for (const OpDef* form : forms) kinds += (kinds.empty() ? "" : " or ") + ArgumentKinds(*form);
        return Status::Fail(fmt::format("{}.{} takes {}, got {} argument{}", ownerName, operation, kinds, given,
                                        given == 1 ? "" : "s"));
    }
    if (given != wanted) {
        if (wanted == 0) return Status::Fail(fmt::format("{}.{} takes no argument", ownerName, operation));
        if (wanted == 1 && given == 0)
            return Status::Fail(fmt::format("{}.{} takes a {} argument", ownerName, operation, op->argument->Name()));
        return Status::Fail(fmt::format("{}.{} takes {} argument{} {}, got {}", ownerName, operation, wanted,
                                        wanted == 1 ? "" : "s", ArgumentKinds(*op), given));
    }
    ReadContext ctx;
    ctx.registry = &registry;
    bool filled = true;
    std::size_t failedAt = 0;
    try {
        // invoke asks for each argument through the first callback and hands a returned value to
        // the second. failedAt follows the latest index asked for, so it names the bad argument as
        // long as invoke stops at the first false.
        const bool ran = op->invoke(
            owner,
            [&](std::size_t index, void* argument) {
                filled = parse(index, argument, *op->arguments[index], ctx);
                failedAt = index;
                return filled;
            },
            [&](const void* value) {
                if (result && op->result) *result = op->result->ToText(value);
            });
        // Looked at before `ran`, so a bad argument is not reported as a component of the wrong
        // type.
        if (!filled) {
            if (wanted == 1)
                return Status::Fail(
                    fmt::format("{}.{}: bad argument: {}", ownerName, operation, FirstProblem(ctx, 0)));
            // Arguments are counted from 1 for the reader: failedAt 1 is shown as "bad argument
            // 2".
            return Status::Fail(fmt::format("{}.{}: bad argument {} ({}): {}", ownerName, operation, failedAt + 1,
                                            op->arguments[failedAt]->Name(), FirstProblem(ctx, 0)));
        }
        if (!ran) return Status::Fail(fmt::format("the component is not a {}", ownerName));
    } catch (const std::exception& e) {
        // Covers the operation as well as the parsing of its arguments. The catch below takes
        // thrown objects that are not std::exception and so have no message.
        return Status::Fail(fmt::format("{}.{} threw: {}", ownerName, operation, e.what()));
    } catch (...) {
        return Status::Fail(fmt::format("{}.{} threw an unknown exception", ownerName, operation));
    }
    return Status::Ok();
}

// "lbehaviours.PickUpAction" runs PickUpAction of the record in the field lbehaviours; a name without
// a dot is the component's own operation.
Status RunOp(const TypeRegistry& registry, Component& component, const TypeInfo& type, std::string_view operation,
             std::size_t given, const ParseArgument& parse, std::string* result) {
    // Splits at the last dot, so everything before it is the path to the record:
    // "lbehaviours.PickUpAction" splits at 11. A longer path such as "dialogs.0.Run" leaves
    // "dialogs.0" to follow.
    const std::size_t dot = operation.rfind('.');
    if (dot == std::string_view::npos)
        return RunOpOn(registry, type.fields, FieldOwner{&component}, type.name, operation, given, parse, result);
    const std::string_view path = operation.substr(0, dot);
    const std::string_view name = operation.substr(dot + 1);
    const std::string ownerName = fmt::format("{}.{}", type.name, path);
    // Starts as a failure, so if the path ends without an error but run was not called, success is
    // not reported.
    Status status = Status::Fail(fmt::format("{} could not be reached", ownerName));
    auto run = [&](void* value, const ValueType& t) {
        const Fields* fields = t.RecordFields();
        if (!fields) {
            status = Status::Fail(fmt::format("{} is a {}, which has no operations", ownerName, t.Name()));
            return false;
        }
        // The operation's own failure goes to status, not to the path error. A message from an
        // operation that happens to contain "is read-only" therefore cannot cause the second try
        // below and run it twice.
        status = RunOpOn(registry, *fields, FieldOwner{nullptr, value, t.RecordTypeId()}, ownerName, name, given,
                         parse, result);
        return status.ok;  // kept: a record behind a setter gets the changed copy back
    };
    // Reached for writing where the field can be written, so what the operation changes is kept; a record
    // held read-only (LevelManager.action) is reached as for reading, where a data member hands over the
    // record itself, which the operation may change in place.
    std::string error = VisitFieldPath(type.fields, FieldOwner{&component}, path, true, run);
    if (error.find("is read-only") != std::string::npos)
        error = VisitFieldPath(type.fields, FieldOwner{&component}, path, false, run);
    if (!error.empty()) return Status::Fail(fmt::format("{}: {}", ownerName, error));
    return status;
}

}  // namespace

// For a dotted name the record is reached by reading, so no setter is involved and read-only
// fields work too. A path that leads nowhere gives an empty list; its error text is dropped.
std::vector<const OpDef*> TypeRegistry::FindOps(const Component& component, const TypeInfo& type,
                                                std::string_view operation) const {
    const std::size_t dot = operation.rfind('.');
    if (dot == std::string_view::npos) return type.fields.FindOps(operation);
    std::vector<const OpDef*> found;
    VisitFieldPath(type.fields, FieldOwner{const_cast<Component*>(&component)}, operation.substr(0, dot), false,
                   [&](void*, const ValueType& t) {
                       if (const Fields* fields = t.RecordFields()) found = fields->FindOps(operation.substr(dot + 1));
                       return false;
                   });
    return found;
}

Status TypeRegistry::Call(Component& component, const TypeInfo& type, std::string_view operation,
                          std::optional<std::string_view> argument, std::string* result) const {
    // Empty text still counts as one argument; only a missing optional counts as none. The parser
    // dereferences the optional, which holds because RunOpOn parses nothing when the count does
    // not fit.
    return RunOp(
        *this, component, type, operation, argument.has_value() ? 1 : 0,
        [&](std::size_t, void* value, const ValueType& t, ReadContext& ctx) { return t.FromText(value, *argument, ctx); },
        result);
}

Status TypeRegistry::CallWords(Component& component, const TypeInfo& type, std::string_view operation,
                               const std::vector<std::string>& arguments, std::string* result) const {
    // The number of words must equal the argument count of a form before any is parsed, so each
    // index asked for has its word.
    return RunOp(
        *this, component, type, operation, arguments.size(),
        [&](std::size_t index, void* value, const ValueType& t, ReadContext& ctx) {
            return t.FromText(value, arguments[index], ctx);
        },
        result);
}

Status TypeRegistry::CallJson(Component& component, const TypeInfo& type, std::string_view operation,
                              const json& argument) const {
    // Several arguments come as one JSON list of them; one argument (a list too, maybe) as itself.
    bool spread = false;
    // For a form of two arguments, [1, 2.5] is spread into both. If the operation only has a form
    // of one argument, the same list is passed whole. Where both forms exist the spread wins, and
    // a list of one item is never spread.
    for (const OpDef* form : FindOps(component, type, operation))
        spread = spread || (form->arguments.size() >= 2 && argument.is_array() && argument.size() == form->arguments.size());
    // A JSON null means no argument, so it cannot be passed as the value of a single one.
    const std::size_t given = spread ? argument.size() : (argument.is_null() ? 0 : 1);
    return RunOp(
        *this, component, type, operation, given,
        [&](std::size_t index, void* value, const ValueType& t, ReadContext& ctx) {
            return t.FromJson(value, spread ? argument[index] : argument, ctx);
        },
        nullptr);
}

// Resolves the component by name, then forwards. An unknown type or a missing component ends here
// with the text from FindComponent, before the operation's name is looked at.
Status TypeRegistry::Call(const GameObject& object, std::string_view typeName, std::string_view operation,
                          std::optional<std::string_view> argument, std::string* result) const {
    const TypeInfo* type = nullptr;
    std::string error;
    Ref<Component> c = FindComponent(object, typeName, &type, &error);
    if (!c) return Status::Fail(error);
    return Call(*c, *type, operation, argument, result);
}

Status TypeRegistry::CallWords(const GameObject& object, std::string_view typeName, std::string_view operation,
                               const std::vector<std::string>& arguments, std::string* result) const {
    const TypeInfo* type = nullptr;
    std::string error;
    Ref<Component> c = FindComponent(object, typeName, &type, &error);
    if (!c) return Status::Fail(error);
    return CallWords(*c, *type, operation, arguments, result);
}

}  // namespace engine
