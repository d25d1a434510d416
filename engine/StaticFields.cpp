/*
 * Keeps a name-sorted table that ties each registered name to a typed variable or to a function
 * that produces a value. Reads and writes first resolve the name to an entry plus a leftover
 * dotted path, then walk that path inside the value and convert what it reaches to or from text or
 * JSON. Failures come back as results carrying a message. The table has no lock of its own.
 */
#include "engine/StaticFields.h"

#include <fmt/format.h>

namespace engine {

StaticFields& StaticFields::Global() {
    // Built on the first call, so code that registers during static initialisation finds it ready.
    static StaticFields global;
    return global;
}

void StaticFields::Add(std::string name, void* variable, const ValueType& type) {
    if (!variable) return;
    // Replaces the whole entry, so a name that was read-only becomes writable. The entry keeps the
    // address of `type`, which must outlive it.
    entries_[std::move(name)] = Entry{variable, &type, {}};
}

void StaticFields::AddGetter(std::string name, const ValueType& type,
                             std::function<void(const std::function<void(void*)>&)> produce) {
    // An entry with neither function nor variable would make Visit hand out null.
    if (!produce) return;
    entries_[std::move(name)] = Entry{nullptr, &type, std::move(produce)};
}

void StaticFields::Visit(const Entry& entry, const std::function<void(void*)>& fn) {
    if (entry.produce)
        entry.produce(fn);
    else
        fn(entry.variable);
}

// Takes exact names only: with "A.B" registered, "A.B.0" gives false here although Get can resolve
// it.
bool StaticFields::IsReadOnly(std::string_view name) const {
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.produce;
}

void StaticFields::Remove(std::string_view name) {
    if (auto it = entries_.find(name); it != entries_.end()) entries_.erase(it);
}

bool StaticFields::Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

std::vector<std::string> StaticFields::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) names.push_back(name);
    return names;
}

const StaticFields::Entry* StaticFields::Match(std::string_view name, std::string_view& rest,
                                               std::string& error) const {
    // The longest registered name that is the whole of `name` or ends at one of its dots.
    for (std::size_t end = name.size();;) {
        // With "A.B" registered, "A.B.0" misses as a whole, then matches at "A.B" and leaves "0"
        // as the rest.
        if (auto it = entries_.find(name.substr(0, end)); it != entries_.end()) {
            rest = end < name.size() ? name.substr(end + 1) : std::string_view();
            return &it->second;
        }
        const std::size_t dot = name.rfind('.', end == 0 ? 0 : end - 1);
        // A name with a leading dot brings `end` down to 0, where rfind would find that same dot
        // forever.
        if (dot == std::string_view::npos || end == 0) break;
        end = dot;
    }
    error = fmt::format("unknown static field \"{}\"", name);
    return nullptr;
}

Result<std::string> StaticFields::Get(std::string_view name) const {
    std::string_view rest;
    std::string error;
    const Entry* entry = Match(name, rest, error);
    if (!entry) return Result<std::string>::Fail(error);
    std::string out;
    // The conversion happens inside the callback because a produced value may be a local copy that
    // is gone once Visit returns.
    Visit(*entry, [&](void* value) {
        error = VisitValuePath(value, *entry->type, rest, false, [&](void* v, const ValueType& t) {
            out = t.ToText(v);
            return false;
        });
    });
    if (!error.empty()) return Result<std::string>::Fail(fmt::format("{}: {}", name, error));
    return Result<std::string>::Ok(std::move(out));
}

Result<json> StaticFields::GetJson(std::string_view name) const {
    std::string_view rest;
    std::string error;
    const Entry* entry = Match(name, rest, error);
    if (!entry) return Result<json>::Fail(error);
    json out;
    Visit(*entry, [&](void* value) {
        error = VisitValuePath(value, *entry->type, rest, false, [&](void* v, const ValueType& t) {
            out = t.ToJson(v);
            return false;
        });
    });
    if (!error.empty()) return Result<json>::Fail(fmt::format("{}: {}", name, error));
    return Result<json>::Ok(std::move(out));
}

Status StaticFields::Set(std::string_view name, std::string_view text) const {
    std::string_view rest;
    std::string error;
    const Entry* entry = Match(name, rest, error);
    if (!entry) return Status::Fail(error);
    // Must come before the walk, as such an entry has a null `variable`.
    if (entry->produce) return Status::Fail(fmt::format("{} is read-only", name));
    ReadContext ctx;
    bool ok = false;
    error = VisitValuePath(entry->variable, *entry->type, rest, true, [&](void* v, const ValueType& t) {
        ok = t.FromText(v, text, ctx);
        return ok;
    });
    // Checked before `ok`, which is also false when the path leads nowhere and nothing was parsed.
    if (!error.empty()) return Status::Fail(fmt::format("{}: {}", name, error));
    if (!ok) {
        // Reports just the first problem, prefixed with its path if it has one.
        const std::string why = ctx.problems.empty() ? "the value could not be read"
                                : ctx.problems.front().path.empty()
                                    ? ctx.problems.front().message
                                    : ctx.problems.front().path + ": " + ctx.problems.front().message;
        return Status::Fail(fmt::format("{}: {}", name, why));
    }
    return Status::Ok();
}

}  // namespace engine
