/*
 * Turns JSON text describing an animator controller into parameters and layers of states joined by
 * transitions, and keeps loaded controllers in one process-wide cache keyed by asset name. Load
 * checks the name, then goes through ParseFile and Parse to a parser used for a single run, which
 * yields either a controller or a list of errors. The parser reads parameters first, then layers
 * with their states, and only then transitions, because transitions store indexes into the earlier
 * lists. CheckAll runs the same parser over a folder without touching the cache.
 */
#include "engine/animation/AnimatorController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/JsonError.h"
#include "engine/Log.h"

#ifndef SCHOOLDAY_CONTENT_DIR
// Used when the build defines no folder. The path is relative, so it resolves against the working
// directory of the process.
#define SCHOOLDAY_CONTENT_DIR "content"
#endif

namespace engine {

using nlohmann::json;

// ParseCondition puts these words in its error text, and they match the type words ParseParameter
// accepts, so a message speaks the file's own language. A value outside the enumeration gives "?".
const char* AnimatorParameterTypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

// Linear search by exact, case-sensitive name. The index it returns is what a condition stores as
// its parameter, so reordering parameters_ after parsing would point conditions at the wrong
// entries.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view name) const {
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].name == name) return static_cast<int>(i);
    return -1;
}

// An out-of-range layer gives -1, like an unknown state. With layer "Base", the name "Base.Idle"
// (9 characters, above 4 + 1) loses its first 5 and is searched as "Idle". "Base." has nothing
// after the dot, so it is searched as it stands. Only the local view is shortened; the caller's
// string is untouched.
int AnimatorController::FindState(int layer, std::string_view name) const {
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return -1;
    const AnimatorLayerDef& l = layers_[static_cast<size_t>(layer)];
    // "Base.Idle" names the layer too.
    if (name.size() > l.name.size() + 1 && name.substr(0, l.name.size()) == l.name && name[l.name.size()] == '.')
        name.remove_prefix(l.name.size() + 1);
    for (size_t i = 0; i < l.states.size(); ++i)
        if (l.states[i].name == name) return static_cast<int>(i);
    return -1;
}

// ---- parsing ----

// Walks the JSON once, collecting every problem with the place it was found, so that
// one run of the content check shows all of a file's mistakes.
class AnimatorControllerParser {
public:
    // One parser serves one text: Run moves errors_ out at the end, and source_ prefixes each
    // message.
    explicit AnimatorControllerParser(std::string source) : source_(std::move(source)) {}

    AnimatorController::ParseResult Run(std::string_view text) {
        AnimatorController::ParseResult result;
        std::string error;
        std::optional<json> parsed = ParseContentJson(text, error, "not valid JSON", /*allowComments=*/false);
        // Nothing can be walked without a parsed document, so a syntax error is reported alone,
        // with no place beyond the source name.
        if (!parsed) {
            Fail("", error);
            result.errors = std::move(errors_);
            return result;
        }
        const json& root = *parsed;
        auto c = std::make_shared<AnimatorController>();
        c->source_ = source_;
        ParseRoot(root, *c);
        // The result carries a controller or errors, not both. This lets the parse methods below
        // report a bad value and still store it: one error anywhere discards the whole controller.
        if (errors_.empty())
            result.controller = std::move(c);
        else
            result.errors = std::move(errors_);
        return result;
    }

private:
    // Builds "source: where: what", for example "doors.json: layer 'Base': is declared twice". An
    // empty where stands for the root of the file and drops the middle part. Parsing goes on
    // afterwards unless the caller returns.
    void Fail(const std::string& where, const std::string& what) {
        errors_.push_back(where.empty() ? fmt::format("{}: {}", source_, what)
                                        : fmt::format("{}: {}: {}", source_, where, what));
    }

    // Extends a place with a field name, as in "layer 'Base', field 'weight'"; at the root it is
    // just "field 'layers'".
    static std::string Field(const std::string& where, const char* field) {
        return where.empty() ? fmt::format("field '{}'", field) : fmt::format("{}, field '{}'", where, field);
    }

    // Reports each key outside the allowed list, so a misspelt optional field such as "lop" is an
    // error instead of a silently kept default. The value must be an object, because key() throws
    // on other JSON kinds; callers test IsObject first. A new field has to be added to the
    // matching list as well as read.
    void CheckKeys(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool known = false;
            for (const char* a : allowed) known = known || it.key() == a;
            if (!known) Fail(where, fmt::format("unknown field '{}'", it.key()));
        }
    }

    bool IsObject(const json& j, const std::string& where) {
        if (j.is_object()) return true;
        Fail(where, "must be an object");
        return false;
    }

    // Optional typed fields: absent leaves `out` alone; a wrong type is an error.
    bool GetNumber(const json& obj, const char* key, const std::string& where, float& out, bool required = false) {
        // The result is true only when `out` was written. Absent and wrong both give false, so
        // callers chain range checks behind && and test only a value that came from the file.
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(Field(where, key), "is missing");
            return false;
        }
        if (!it->is_number() || !std::isfinite(it->get<double>())) {
            Fail(Field(where, key), fmt::format("must be a number (got {})", it->dump()));
            return false;
        }
        // JSON numbers are read as doubles. 1e39 is finite as a double but above the largest
        // float, about 3.4e38, so it has to be refused before the conversion below.
        if (std::fabs(it->get<double>()) > std::numeric_limits<float>::max()) {
            Fail(Field(where, key), fmt::format("{} is out of the range of a float", it->dump()));
            return false;
        }
        out = it->get<float>();
        return true;
    }
    bool GetBool(const json& obj, const char* key, const std::string& where, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return false;
        // Numbers and strings are not converted: 1 or "true" is an error, and `out` keeps its
        // default.
        if (!it->is_boolean()) {
            Fail(Field(where, key), fmt::format("must be true or false (got {})", it->dump()));
            return false;
        }
        out = it->get<bool>();
        return true;
    }
    bool GetString(const json& obj, const char* key, const std::string& where, std::string& out, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(Field(where, key), "is missing");
            return false;
        }
        // An empty string is refused even for optional fields, so a field that is present carries
        // text. The type test comes first because get_ref throws on a value that is not a string.
        if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
            Fail(Field(where, key), fmt::format("must be a non-empty string (got {})", it->dump()));
            return false;
        }
        out = it->get<std::string>();
        return true;
    }
    // The pointer returned points into `obj`, so it is valid only while the parsed document lives;
    // Run keeps that alive for the whole walk. Null means absent or not a list, and the error, if
    // one is due, has already been recorded.
    const json* GetArray(const json& obj, const char* key, const std::string& where, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(Field(where, key), "is missing");
            return nullptr;
        }
        if (!it->is_array()) {
            Fail(Field(where, key), "must be a list");
            return nullptr;
        }
        return &*it;
    }

    // Parameters and states must be complete before ParseLayerTransitions runs, because conditions
    // look up parameters and destinations look up states.
    void ParseRoot(const json& root, AnimatorController& c) {
        if (!IsObject(root, "")) return;
        CheckKeys(root, "", {"humanoid", "parameters", "layers", "name"});
        GetString(root, "name", "", c.name_, false);
        GetBool(root, "humanoid", "", c.humanoid_);
        if (const json* params = GetArray(root, "parameters", "", false))
            for (size_t i = 0; i < params->size(); ++i) ParseParameter((*params)[i], i, c);
        const json* layers = GetArray(root, "layers", "", true);
        if (!layers) return;
        if (layers->empty()) Fail(Field("", "layers"), "needs at least one layer");
        // States are parsed first, transitions after, so that a transition may name any state.
        for (size_t i = 0; i < layers->size(); ++i) ParseLayerStates((*layers)[i], i, c);
        // The second pass pairs JSON layer i with c.layers_[i], and state i likewise. A state that
        // is not an object is not stored, which would shift the later ones, so transitions are
        // read only when the first pass found no error.
        if (!errors_.empty()) return;
        for (size_t i = 0; i < layers->size(); ++i) ParseLayerTransitions((*layers)[i], c.layers_[i], c);
    }

    // Stores the parameter only once its name and type are known. The place in messages starts as
    // "parameter #2" and becomes "parameter 'speed'" when the name has been read.
    void ParseParameter(const json& p, size_t index, AnimatorController& c) {
        std::string where = fmt::format("parameter #{}", index);
        if (!IsObject(p, where)) return;
        AnimatorParameter param;
        if (!GetString(p, "name", where, param.name, true)) return;
        where = fmt::format("parameter '{}'", param.name);
        CheckKeys(p, where, {"name", "type", "default"});
        if (c.FindParameter(param.name) >= 0) Fail(where, "is declared twice");
        std::string type;
        if (!GetString(p, "type", where, type, true)) return;
        if (type == "float") {
            param.type = AnimatorParameterType::Float;
            GetNumber(p, "default", where, param.defaultFloat);
        } else if (type == "int") {
            param.type = AnimatorParameterType::Int;
            // Reads through GetNumber into a float, so 2.0 is accepted as the int 2 and 2.5 is
            // refused. The limit is tested on the original double: 16777217 would round to
            // 16777216 as a float and slip through a test on `v`.
            float v = 0.0f;
            if (GetNumber(p, "default", where, v)) {
                if (v != std::floor(v))
                    Fail(Field(where, "default"), "must be a whole number for an int");
                else if (!(std::fabs(p["default"].get<double>()) <= 16777216.0))
                    // Parameters travel as floats too (conditions, the console): whole numbers a float holds exactly.
                    Fail(Field(where, "default"), "must be a whole number between -16777216 and 16777216");
                else
                    param.defaultInt = static_cast<int>(v);
            }
        } else if (type == "bool") {
            param.type = AnimatorParameterType::Bool;
            GetBool(p, "default", where, param.defaultBool);
        } else if (type == "trigger") {
            param.type = AnimatorParameterType::Trigger;
            // A trigger is a request that a transition consumes, so starting with one set is
            // refused, whatever the value given.
            if (p.contains("default")) Fail(Field(where, "default"), "a trigger has no default");
        } else {
            Fail(Field(where, "type"), fmt::format("must be float, int, bool or trigger (got '{}')", type));
            return;
        }
        c.parameters_.push_back(std::move(param));
    }

    void ParseLayerStates(const json& l, size_t index, AnimatorController& c) {
        AnimatorLayerDef layer;
        std::string where = fmt::format("layer #{}", index);
        // An empty layer is stored for a value that is not an object, so that each call adds
        // exactly one entry.
        if (!IsObject(l, where)) {
            c.layers_.push_back(std::move(layer));
            return;
        }
        if (GetString(l, "name", where, layer.name, true)) where = fmt::format("layer '{}'", layer.name);
        CheckKeys(l, where, {"name", "weight", "ikPass", "defaultState", "states", "anyState"});
        // The layer is not in the list yet, so a hit is an earlier layer of the same name. The
        // empty-name test avoids a second message for a layer whose name was already reported.
        if (!layer.name.empty() && c.FindLayer(layer.name) >= 0) Fail(where, "is declared twice");
        // Set before the optional field is read: layer 0 starts at full weight, and a later layer
        // that gives no "weight" starts at 0 and has no influence until its weight is raised.
        layer.defaultWeight = index == 0 ? 1.0f : 0.0f;
        if (GetNumber(l, "weight", where, layer.defaultWeight) &&
            (layer.defaultWeight < 0.0f || layer.defaultWeight > 1.0f))
            Fail(Field(where, "weight"), "must be between 0 and 1");
        GetBool(l, "ikPass", where, layer.ikPass);
        if (const json* states = GetArray(l, "states", where, true)) {
            if (states->empty()) Fail(Field(where, "states"), "needs at least one state");
            for (size_t i = 0; i < states->size(); ++i) ParseState((*states)[i], i, where, layer);
        }
        // The name is resolved to an index here, after the states have been read. Without the
        // field, the layer keeps the default index it was constructed with.
        std::string def;
        if (GetString(l, "defaultState", where, def, false)) {
            layer.defaultState = -1;
            for (size_t i = 0; i < layer.states.size(); ++i)
                if (layer.states[i].name == def) layer.defaultState = static_cast<int>(i);
            if (layer.defaultState < 0) {
                Fail(Field(where, "defaultState"), fmt::format("names no state of the layer ('{}')", def));
                // Puts a plain index back in place of -1; the error just recorded already rejects
                // the file.
                layer.defaultState = 0;
            }
        }
        c.layers_.push_back(std::move(layer));
    }

    // Reads everything about a state except its transitions, which may name states further down
    // the list. "transitions" is still an allowed key here, so that CheckKeys does not reject it.
    void ParseState(const json& s, size_t index, const std::string& layerWhere, AnimatorLayerDef& layer) {
        AnimatorStateDef state;
        std::string where = fmt::format("{}, state #{}", layerWhere, index);
        if (!IsObject(s, where)) return;
        if (GetString(s, "name", where, state.name, true)) where = fmt::format("{}, state '{}'", layerWhere, state.name);
        CheckKeys(s, where, {"name", "length", "loop", "pose", "rootMotion", "events", "transitions"});
        // Compares with the states stored so far, so the later of two equal names is the one
        // reported. Names need to be unique only within a layer.
        for (const auto& other : layer.states)
            if (!state.name.empty() && other.name == state.name) Fail(where, "is declared twice in the layer");
        // The animation step divides by length to advance normalised time, so zero must not get
        // through; a negative length would run time backwards.
        if (GetNumber(s, "length", where, state.length, true) && state.length <= 0.0f)
            Fail(Field(where, "length"), fmt::format("must be above 0 seconds (got {})", state.length));
        GetBool(s, "loop", where, state.loop);
        GetString(s, "pose", where, state.pose, false);
        if (auto rm = s.find("rootMotion"); rm != s.end()) {
            const std::string rmWhere = Field(where, "rootMotion");
            if (IsObject(*rm, rmWhere)) {
                CheckKeys(*rm, rmWhere, {"velocity", "angularVelocity"});
                if (auto v = rm->find("velocity"); v != rm->end()) {
                    // The is_number test must come first, because get<double> throws on other
                    // kinds. The range test keeps each component within what a float can hold.
                    auto fits = [](const json& n) {
                        return n.is_number() && std::fabs(n.get<double>()) <= std::numeric_limits<float>::max();
                    };
                    // The size is tested before the elements are indexed, so a list of two or four
                    // numbers ends in the error branch.
                    if (v->is_array() && v->size() == 3 && fits((*v)[0]) && fits((*v)[1]) && fits((*v)[2]))
                        state.rootVelocity = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
                    else
                        Fail(Field(rmWhere, "velocity"), fmt::format("must be [x, y, z] (got {})", v->dump()));
                }
                GetNumber(*rm, "angularVelocity", rmWhere, state.rootAngularVelocity);
            }
        }
        if (const json* events = GetArray(s, "events", where, false)) {
            for (size_t i = 0; i < events->size(); ++i) {
                const std::string ew = fmt::format("{}, event #{}", where, i);
                const json& e = (*events)[i];
                if (!IsObject(e, ew)) continue;
                CheckKeys(e, ew, {"time", "name"});
                AnimationEventSpec ev;
                GetString(e, "name", ew, ev.name, true);
                // Event time is a fraction of the state's length, not seconds: 0.25 in a state of
                // 2 seconds lies at 0.5 seconds when played at speed 1.
                if (GetNumber(e, "time", ew, ev.time, true) && (ev.time < 0.0f || ev.time > 1.0f))
                    Fail(Field(ew, "time"), "must be a normalised time between 0 and 1");
                state.events.push_back(std::move(ev));
            }
        }
        layer.states.push_back(std::move(state));
    }

    // `layer` is an element of c.layers_, and this pass only appends to transition lists. No layer
    // or state is added, so the references held here stay valid.
    void ParseLayerTransitions(const json& l, AnimatorLayerDef& layer, const AnimatorController& c) {
        const std::string lw = fmt::format("layer '{}'", layer.name);
        if (const json* states = GetArray(l, "states", lw, true)) {
            for (size_t i = 0; i < states->size() && i < layer.states.size(); ++i) {
                AnimatorStateDef& state = layer.states[i];
                const std::string where = fmt::format("{}, state '{}'", lw, state.name);
                if (const json* ts = GetArray((*states)[i], "transitions", where, false))
                    for (size_t t = 0; t < ts->size(); ++t)
                        ParseTransition((*ts)[t], fmt::format("{}, transition #{}", where, t), layer, c,
                                        state.transitions, false);
            }
        }
        // Any-state transitions go to a list of the layer itself. File order is kept in both kinds
        // of list, and it matters, because the first transition that holds is the one taken.
        if (const json* any = GetArray(l, "anyState", lw, false))
            for (size_t t = 0; t < any->size(); ++t)
                ParseTransition((*any)[t], fmt::format("{}, any-state transition #{}", lw, t), layer, c,
                                layer.anyStateTransitions, true);
    }

    void ParseTransition(const json& t, const std::string& where, const AnimatorLayerDef& layer,
                         const AnimatorController& c, std::vector<AnimatorTransition>& out, bool fromAny) {
        if (!IsObject(t, where)) return;
        CheckKeys(t, where, {"to", "conditions", "exitTime", "duration", "offset", "canTransitionToSelf"});
        AnimatorTransition tr;
        std::string to;
        if (GetString(t, "to", where, to, true)) {
            // The destination is an index into this layer's own states, so a transition cannot
            // lead into another layer.
            tr.destination = -1;
            for (size_t i = 0; i < layer.states.size(); ++i)
                if (layer.states[i].name == to) tr.destination = static_cast<int>(i);
            if (tr.destination < 0) Fail(Field(where, "to"), fmt::format("names no state of the layer ('{}')", to));
        }
        if (GetNumber(t, "exitTime", where, tr.exitTime)) {
            // Presence of the field is recorded apart from its value, since an exit time of 0 is
            // valid. There is no upper limit of 1: a looping state goes on counting, so 2.5 means
            // halfway through the third loop.
            tr.hasExitTime = true;
            if (tr.exitTime < 0.0f) Fail(Field(where, "exitTime"), "must not be negative");
        }
        if (GetNumber(t, "duration", where, tr.duration) && tr.duration < 0.0f)
            Fail(Field(where, "duration"), "must not be negative");
        if (GetNumber(t, "offset", where, tr.offset) && (tr.offset < 0.0f || tr.offset > 1.0f))
            Fail(Field(where, "offset"), "must be between 0 and 1");
        GetBool(t, "canTransitionToSelf", where, tr.canTransitionToSelf);
        // Tests for the key itself, so even an explicit false is refused on a transition that
        // belongs to one state.
        if (!fromAny && t.contains("canTransitionToSelf"))
            Fail(Field(where, "canTransitionToSelf"), "applies to any-state transitions only");
        if (const json* conds = GetArray(t, "conditions", where, false))
            for (size_t i = 0; i < conds->size(); ++i)
                ParseCondition((*conds)[i], fmt::format("{}, condition #{}", where, i), c, tr);
        if (tr.conditions.empty() && !tr.hasExitTime)
            Fail(where, "needs a condition or an exit time, or it could never be taken");
        out.push_back(std::move(tr));
    }

    // Appends to tr.conditions only when the parameter, operator and any required value could be
    // read. Both strings are fetched before returning, so one pass reports both if both are
    // missing.
    void ParseCondition(const json& j, const std::string& where, const AnimatorController& c, AnimatorTransition& tr) {
        if (!IsObject(j, where)) return;
        CheckKeys(j, where, {"param", "op", "value"});
        std::string param, op;
        const bool haveParam = GetString(j, "param", where, param, true);
        const bool haveOp = GetString(j, "op", where, op, true);
        if (!haveParam || !haveOp) return;
        AnimatorCondition cond;
        cond.parameter = c.FindParameter(param);
        if (cond.parameter < 0) {
            Fail(Field(where, "param"), fmt::format("names no declared parameter ('{}')", param));
            return;
        }
        const AnimatorParameterType type = c.parameters()[static_cast<size_t>(cond.parameter)].type;
        // Built once, on the first condition parsed. A new operator needs an entry here, a place
        // in the kind check below, and its word in the message.
        static const std::map<std::string, AnimatorConditionMode> modes = {
            {"true", AnimatorConditionMode::True},       {"false", AnimatorConditionMode::False},
            {"trigger", AnimatorConditionMode::Trigger}, {"greater", AnimatorConditionMode::Greater},
            {"less", AnimatorConditionMode::Less},       {"equals", AnimatorConditionMode::Equals},
            {"notEquals", AnimatorConditionMode::NotEquals}};
        auto m = modes.find(op);
        if (m == modes.end()) {
            Fail(Field(where, "op"),
                 fmt::format("must be true, false, trigger, greater, less, equals or notEquals (got '{}')", op));
            return;
        }
        cond.mode = m->second;
        const bool numeric = type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        // true and false need a bool, trigger needs a trigger, and the four comparisons need a
        // float or an int. For example, "greater" on a bool named "open" gives "'greater' does not
        // apply to the bool parameter 'open'".
        const bool fits = (cond.mode == AnimatorConditionMode::True || cond.mode == AnimatorConditionMode::False)
                              ? type == AnimatorParameterType::Bool
                          : cond.mode == AnimatorConditionMode::Trigger ? type == AnimatorParameterType::Trigger
                                                                        : numeric;
        if (!fits) {
            Fail(Field(where, "op"), fmt::format("'{}' does not apply to the {} parameter '{}'", op,
                                                 AnimatorParameterTypeName(type), param));
            return;
        }
        // The threshold is a float for int parameters too, which is why int defaults are limited
        // to whole numbers a float holds exactly. Bool and trigger conditions are complete without
        // a value, so giving one is an error.
        if (numeric) {
            if (!GetNumber(j, "value", where, cond.threshold, true)) return;
        } else if (j.contains("value")) {
            Fail(Field(where, "value"), fmt::format("a {} condition takes no value", op));
        }
        tr.conditions.push_back(cond);
    }

    std::string source_;
    std::vector<std::string> errors_;
};

AnimatorController::ParseResult AnimatorController::Parse(std::string_view text, const std::string& source) {
    return AnimatorControllerParser(source).Run(text);
}

// The path doubles as the source name, so each message starts with the file it concerns. A file
// that cannot be opened comes back as an ordinary error, and callers need no separate case for it.
AnimatorController::ParseResult AnimatorController::ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ParseResult r;
        r.errors.push_back(fmt::format("{}: animator controller file not found or unreadable", path));
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

// ---- the shared cache ----

namespace {
struct Cache {
    std::string root = SCHOOLDAY_CONTENT_DIR;
    // A failed load is remembered as none, so 100 animators naming a broken asset log it once.
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> assets;
};
// A function-local static is created on first use, so code running during static initialisation
// elsewhere can already load assets.
Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Slashes, backslashes, colons and spaces fail the character test. Single dots are allowed, as in
// "door.v2", so ".." needs its own test, which also refuses "a..b".
bool ValidAssetName(const std::string& name) {
    // Asset names are plain file names: no way out of the animators folder.
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.')) return false;
    return true;
}
}  // namespace

// Entries are keyed by bare name, so without the clear, "door" would still return the controller
// from the old folder. Controllers already handed out live on through their shared pointers.
void AnimatorController::SetContentRoot(const std::string& folder) {
    TheCache().root = folder;
    TheCache().assets.clear();
}

const std::string& AnimatorController::ContentRoot() { return TheCache().root; }

// With the root "content", "door" becomes "content/animators/door.json". The name is not checked
// here; Load does that before calling.
std::string AnimatorController::PathOf(const std::string& name) {
    return fmt::format("{}/animators/{}.json", TheCache().root, name);
}

std::vector<std::string> AnimatorController::CheckAll(const std::string& contentDir) {
    std::vector<std::string> problems;
    const std::filesystem::path folder = std::filesystem::path(contentDir) / "animators";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return problems;  // no animators is not a fault
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // If the folder cannot be opened, the iterator starts at its end, the loop does nothing and
    // the reason is left in ec.
    if (ec) problems.push_back(fmt::format("{}: cannot be listed: {}", folder.string(), ec.message()));
    // Directory order is unspecified; sorting gives the same report order on each run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Load would refuse such a name, so the file could not be used by name. Its content is
        // still parsed, so both kinds of problem show up together.
        if (!ValidAssetName(f.stem().string()))
            problems.push_back(fmt::format("{}: the file name is not a valid asset name", f.string()));
        ParseResult r = ParseFile(f.string());
        problems.insert(problems.end(), r.errors.begin(), r.errors.end());
    }
    return problems;
}

// Forgets failures too, so a corrected file is read again at the next Load. Animators holding a
// controller keep the one they have.
void AnimatorController::ClearCache() { TheCache().assets.clear(); }

// Returns null on failure, after logging each error. A hit returns whatever is stored, including
// the null of an earlier failure, without logging again or looking at the disk.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& name) {
    Cache& cache = TheCache();
    if (auto it = cache.assets.find(name); it != cache.assets.end()) return it->second;
    std::shared_ptr<const AnimatorController> result;
    if (!ValidAssetName(name)) {
        Log::Errorf("Animator controller name '{}' is not a valid asset name (letters, digits, '_', '-')", name);
    } else {
        ParseResult r = ParseFile(PathOf(name));
        for (const auto& e : r.errors) Log::Error(e);
        if (r.controller) {
            // The name is filled in on a copy before it is shared as read-only. A "name" given in
            // the file wins; otherwise the asset name is used, while the cache key is the asset
            // name in both cases.
            auto named = std::make_shared<AnimatorController>(*r.controller);
            if (named->name_.empty()) named->name_ = name;
            result = std::move(named);
        }
    }
    // Runs for success and failure alike, including names refused by ValidAssetName; skipping it
    // on failure would repeat the errors at each request.
    cache.assets.emplace(name, result);
    return result;
}

}  // namespace engine
