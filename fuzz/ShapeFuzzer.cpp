// Scene documents built from the input rather than taken as bytes: the bytes choose a tree (objects inside one
// another thousands deep, thousands of siblings, prefabs holding prefabs, cycles among them, a key given twice)
// and the values of a component with a field of every kind, from ordinary numbers to ones no kind can hold.
// The documents are often well over 100 KB. After the load:
//   - the load limits hold (depth, objects) and each limit crossed is reported, naming the file;
//   - a document the reader must refuse (nested past the JSON limit, a key given twice) is refused;
//   - the value oracle: every field of every object that was built holds exactly what the file gave, or the
//     loader reported that field. Out-of-range values must be reported, never bent into the field.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/EngineSetup.h"
#include "engine/Fields.h"
#include "engine/JsonError.h"
#include "engine/Scene.h"
#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"
#include "fuzz/FuzzSupport.h"

using nlohmann::json;

namespace shapes {
// Job leaves gaps between its values, so a number such as 2, 3 or 4 has no enumerator and must be
// reported. Carry at 5 shows that the number itself is matched, not its position in the list.
enum class Job { Sit = 0, Walk = 1, Carry = 5 };
enum class Mask : unsigned { None = 0, A = 1, B = 2, C = 4, AB = 3 };
}  // namespace shapes

// Expected holds these names and numbers a second time in its own tables. A name or value changed
// in one place must be changed in the other, or the oracle fails on input that loaded as declared.
template <>
struct engine::EnumNames<shapes::Job> {
    static constexpr std::pair<shapes::Job, const char*> values[] = {
        {shapes::Job::Sit, "Sit"}, {shapes::Job::Walk, "Walk"}, {shapes::Job::Carry, "Carry"}};
};
template <>
struct engine::EnumNames<shapes::Mask> {
    // With flags set, the oracle takes any combination of the bits, named or not: 3 reads back as
    // "AB", while 5 (A and C) has no name and reads back as the number 5.
    static constexpr bool flags = true;
    static constexpr std::pair<shapes::Mask, const char*> values[] = {{shapes::Mask::None, "None"},
                                                                      {shapes::Mask::A, "A"},
                                                                      {shapes::Mask::B, "B"},
                                                                      {shapes::Mask::C, "C"},
                                                                      {shapes::Mask::AB, "AB"}};
};

namespace shapes {

// One field of every kind, each starting from a value no generated file writes.
class Values : public engine::Behaviour {
public:
    int i = 7;
    float f = 7.5f;
    double d = 7.25;
    bool b = false;
    std::uint16_t u16 = 7;
    std::int64_t i64 = 7;
    Job job = Job::Walk;
    Mask mask = Mask::C;
    glm::vec3 v3{7.0f};
    engine::Color tint{0.7f, 0.7f, 0.7f, 0.7f};
    std::vector<int> ints;
    std::array<float, 3> three{7.0f, 7.0f, 7.0f};

    // These names have to agree with kFields and with the branches of Expected. A field described
    // here but missing from kFields is never written, and one that Expected does not know is
    // treated as a value the loader must refuse.
    static void describe(engine::Fields& fields) {
        fields.field("i", &Values::i);
        fields.field("f", &Values::f);
        fields.field("d", &Values::d);
        fields.field("b", &Values::b);
        fields.field("u16", &Values::u16);
        fields.field("i64", &Values::i64);
        fields.field("job", &Values::job);
        fields.field("mask", &Values::mask);
        fields.field("v3", &Values::v3);
        fields.field("tint", &Values::tint);
        fields.field("ints", &Values::ints);
        fields.field("three", &Values::three);
    }
};

const char* const kFields[] = {"i", "f", "d", "b", "u16", "i64", "job", "mask", "v3", "tint", "ints", "three"};

// A registry apart from fuzz::Registry(), because Values exists only in this target. It is built
// on the first call and never deleted, so references to it stay good until the process ends.
const engine::TypeRegistry& Registry() {
    static const engine::TypeRegistry* registry = [] {
        auto* r = new engine::TypeRegistry();
        engine::RegisterAllEngineTypes(*r);
        r->Register<Values>();
        return r;
    }();
    return *registry;
}

// ---- what a file's value must load as (none: the loader must report it) ----

std::optional<double> Real(const json& j) {
    // Integers count as real numbers too, rounded to the nearest double: 18446744073709551615
    // becomes about 1.8446744e19.
    if (!j.is_number()) return std::nullopt;
    return j.get<double>();
}
// The range is tested on the double, before any narrowing, since converting a double beyond
// float's range is undefined. 3.4028234e38 passes and 3.5e38 does not. A tiny value such as 1e-50
// passes and narrows to 0.
bool FitsFloat(const json& j) { return j.is_number() && std::fabs(j.get<double>()) <= std::numeric_limits<float>::max(); }

// A whole number of [lo, hi] as JSON gives it: integers exactly, floats when whole and below `floatLimit`.
std::optional<long long> Whole(const json& j, long long lo, long long hi, double floatLimit) {
    // Unsigned has to be tested first, because is_number_integer() is true for unsigned numbers as
    // well, and 18446744073709551615 read as int64 would turn into -1. The bounds are compared as
    // unsigned, which needs `hi` to be zero or more. A negative `lo` is skipped, as its cast would
    // give a huge lower bound.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi) || (lo > 0 && u < static_cast<std::uint64_t>(lo))) return std::nullopt;
        return static_cast<long long>(u);
    }
    // After parsing, only negative integers get here, since the parser stores the others as
    // unsigned.
    if (j.is_number_integer()) {
        const auto n = j.get<std::int64_t>();
        if (n < lo || n > hi) return std::nullopt;
        return n;
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        // The limit is checked before the cast, so the conversion to long long can't overflow, and
        // the negated form turns NaN away as well. For an int field, 2147483647.0 loads.
        // 2147483648.0 is below the 1e12 limit but is then refused by `hi`. A limit of 0 lets no
        // float through.
        if (!(std::trunc(v) == v && std::fabs(v) < floatLimit)) return std::nullopt;
        const auto n = static_cast<long long>(v);
        if (n < lo || n > hi) return std::nullopt;
        return n;
    }
    return std::nullopt;
}

// The JSON the loaded field must read back as, for the file's value `in`; none when it must be refused.
std::optional<json> Expected(const std::string& field, const json& in) {
    // The result is compared with what the registry reads back from the component. JSON numbers
    // compare by value there, so it does not matter whether a whole number is held as signed or
    // unsigned.
    constexpr long long kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();
    if (field == "i") {
        if (auto n = Whole(in, kIntMin, kIntMax, 1e12)) return json(*n);
        return std::nullopt;
    }
    if (field == "f") {
        if (!FitsFloat(in)) return std::nullopt;
        // Narrowed here just as a float field must narrow it, so the rounding is part of the
        // expected value: 16777217.0 has to read back as 16777216.
        return json(static_cast<float>(in.get<double>()));
    }
    if (field == "d") {
        if (auto v = Real(in)) return json(*v);
        return std::nullopt;
    }
    if (field == "b") {
        if (in.is_boolean()) return in;
        // Besides true and false, only the integers 0 and 1 count. 1.0 is a float and -1 is
        // signed, so both must be reported, as must 2.
        if (in.is_number_unsigned() && in.get<std::uint64_t>() <= 1) return json(in.get<std::uint64_t>() == 1);
        return std::nullopt;
    }
    if (field == "u16") {
        if (auto n = Whole(in, 0, 65535, 1e15)) return json(*n);
        return std::nullopt;
    }
    if (field == "i64") {
        // Integers are exact over the whole 64-bit range, but a float must stay below 1e15: 1e12
        // loads as 1000000000000, while 1e15 itself is refused although it would fit.
        if (auto n = Whole(in, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), 1e15))
            return json(*n);
        return std::nullopt;
    }
    if (field == "job") {
        static const std::pair<long long, const char*> names[] = {{0, "Sit"}, {1, "Walk"}, {5, "Carry"}};
        // Passing `n` as both bounds makes Whole a test for that one number. Name and number end
        // alike: 5 and "Carry" both read back as "Carry", while 5.0 is refused.
        for (const auto& [n, name] : names)
            if ((in.is_string() && in.get<std::string>() == name) ||
                (!in.is_number_float() && in.is_number() && Whole(in, n, n, 0).has_value()))
                return json(name);
        return std::nullopt;
    }
    if (field == "mask") {
        static const std::pair<long long, const char*> names[] = {{0, "None"}, {1, "A"}, {2, "B"}, {4, "C"}, {3, "AB"}};
        // Stays empty for a string that matches no name, for a float, and for a number outside 0
        // to 7. 8 is refused because it has a bit that no enumerator names.
        std::optional<long long> n;
        if (in.is_string()) {
            for (const auto& [value, name] : names)
                if (in.get<std::string>() == name) n = value;
        } else if (!in.is_number_float()) {
            n = Whole(in, 0, 7, 0);
        }
        if (!n) return std::nullopt;
        for (const auto& [value, name] : names)
            if (value == *n) return json(name);
        return json(*n);  // a combination without a name of its own
    }
    if (field == "v3" || field == "three") {
        // The list is taken whole or not at all: one element that is no number, or is too large
        // for a float, refuses all three.
        if (!in.is_array() || in.size() != 3 || !std::all_of(in.begin(), in.end(), FitsFloat)) return std::nullopt;
        json out = json::array();
        for (const json& x : in) out.push_back(static_cast<float>(x.get<double>()));
        return out;
    }
    if (field == "tint") {
        if (!in.is_array() || (in.size() != 3 && in.size() != 4) || !std::all_of(in.begin(), in.end(), FitsFloat))
            return std::nullopt;
        json out = json::array();
        for (const json& x : in) out.push_back(static_cast<float>(x.get<double>()));
        // A color of three numbers gets an alpha of 1, so [0, 0.5, 2] must read back as [0, 0.5,
        // 2, 1]. Values above 1 are kept as given.
        if (out.size() == 3) out.push_back(1.0f);
        return out;
    }
    if (field == "ints") {
        if (!in.is_array()) return std::nullopt;
        json out = json::array();
        // One bad element refuses the whole list, so [1, 0.5] must be reported. An empty list is
        // valid and gives an empty vector.
        for (const json& x : in) {
            auto n = Whole(x, kIntMin, kIntMax, 1e12);
            if (!n) return std::nullopt;
            out.push_back(*n);
        }
        return out;
    }
    // Reached only for a field name without a branch above. The target would then insist on a
    // report, so a new field fails here until its rule is added.
    return std::nullopt;
}

// Numbers at and around every kind's edges.
json Number(FuzzedDataProvider& in) {
    // Pairs that straddle a limit matter most: 65535 and 65536 for u16, 2147483647 and 2147483648
    // for int, 3.4028234e38 and 3.5e38 for float. Several whole numbers appear in both tables,
    // since the oracle treats 1 and 1.0 differently for b, job and mask.
    static const double reals[] = {0.0, 0.5, -2.5, 1e-50, 1e12, 1e15, 3.4028234e38, 3.5e38, 1e39, -1e39, 1e300,
                                   2147483647.0, 2147483648.0, 65535.0, 65536.0, -1.0, 16777217.0};
    static const std::int64_t ints[] = {0, 1, -1, 2, 3, 4, 5, 7, 8, 99, 65535, 65536, 2147483647, 2147483648LL,
                                        -2147483648LL, -2147483649LL, 4294967295LL, 4294967296LL,
                                        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0: return reals[in.ConsumeIntegralInRange<std::size_t>(0, std::size(reals) - 1)];
        case 1: return ints[in.ConsumeIntegralInRange<std::size_t>(0, std::size(ints) - 1)];
        // The top four unsigned 64-bit numbers, all beyond int64. Every integer field must refuse
        // them, while f and d take them rounded.
        case 2: return std::numeric_limits<std::uint64_t>::max() - in.ConsumeIntegralInRange<std::uint64_t>(0, 3);
        case 3: return in.ConsumeIntegral<std::int32_t>();
        default: return in.ConsumeFloatingPoint<double>();
    }
}

json Value(FuzzedDataProvider& in) {
    static const char* const words[] = {"Sit", "Walk", "Carry", "Fly", "", "A", "AB", "None", "C", "x"};
    // The kind is drawn without regard to the field that will hold it, so a string may land in a
    // float field or a list in a bool. Three of the eight cases give a number and two give a list.
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return words[in.ConsumeIntegralInRange<std::size_t>(0, std::size(words) - 1)];
        case 1: return in.ConsumeBool();
        case 2:
        case 3: {
            json list = json::array();
            for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) list.push_back(Number(in));
            return list;
        }
        // No field accepts null, so this one must be reported wherever it lands.
        case 4: return nullptr;
        default: return Number(in);
    }
}

// ---- the document ----

struct Written {
    std::string path;  // the object's path in the scene
    json fields;       // what the file gave its Values component
};

// Writes the JSON as text while keeping count of its nesting, so the target knows what the loader
// must say without parsing the result. A json object could not hold a key given twice, and the
// text also avoids building a tree thousands of levels deep. Build is called once; the public
// members are read after it.
class Document {
public:
    explicit Document(FuzzedDataProvider& in) : in_(in) {}

    std::string text;
    std::vector<Written> values;
    int jsonDepth = 0;      // the deepest the text nests
    int objectDepth = 0;    // the deepest object, prefabs not counted
    bool duplicate = false;

    void Build(int prefabs) {
        Open(R"({ "objects": [ )", 2);
        // `parents` and `first` are stacks that grow and shrink together, one entry for each open
        // list of objects. The bottom entry, with an empty path, is the scene's own list.
        std::vector<std::string> parents{""};
        std::vector<bool> first{true};
        // Each turn draws at least one byte, so the loop ends. The size is checked only between
        // turns, and one turn can go far past it: a run of 20000 nested objects adds 33 characters
        // a level, 660000 in all.
        while (in_.remaining_bytes() > 0 && text.size() < 300000) {
            switch (in_.ConsumeIntegralInRange(0, 9)) {
                case 0:
                case 1: {  // an object that holds what follows
                    const std::string path = parents.back() + "/" + Name();
                    Sep(first);
                    Open(fmt::format(R"({{ "name": "{}", "children": [ )", path.substr(path.rfind('/') + 1)), 2);
                    parents.push_back(path);
                    first.push_back(true);
                    // The bottom entry is no object, hence the minus one: after the first push
                    // `parents` holds two entries and the depth is 1.
                    objectDepth = std::max(objectDepth, static_cast<int>(parents.size()) - 1);
                    break;
                }
                case 2:
                    // The scene's own list must stay open until the end. Closing it here would
                    // finish the document while more objects follow.
                    if (parents.size() > 1) {
                        Close(" ] }", 2);
                        parents.pop_back();
                        first.pop_back();
                    }
                    break;
                case 3:
                case 4: Sep(first), Leaf(parents.back(), static_cast<int>(parents.size())); break;
                case 5: {  // thousands of siblings
                    // These carry no fields, so a single drawn number pays for the whole run
                    // instead of each object using up input.
                    for (int n = in_.ConsumeIntegralInRange(1, 2000); n > 0; --n)
                        Sep(first), Leaf(parents.back(), static_cast<int>(parents.size()), false);
                    break;
                }
                case 6: {  // a run of objects each inside the last
                    // The shorter range keeps modest depths common; drawn from 1 to 20000 alone,
                    // few runs would be below 300.
                    const int n = in_.ConsumeBool() ? in_.ConsumeIntegralInRange(1, 300) : in_.ConsumeIntegralInRange(1, 20000);
                    Sep(first);
                    for (int k = 0; k < n; ++k) Open(R"({ "name": "D", "children": [ )", 2);
                    // The run is closed again at once, so `parents` never sees it and its length
                    // is added by hand. At the top level a run of 3 gives an object depth of 3 and
                    // a JSON depth of 2 + 3 * 2 = 8.
                    objectDepth = std::max(objectDepth, static_cast<int>(parents.size()) - 1 + n);
                    for (int k = 0; k < n; ++k) Close(" ] }", 2);
                    break;
                }
                case 7:
                    // Without prefabs the range would go from 0 to -1, and the data provider
                    // aborts when the minimum is above the maximum.
                    if (prefabs > 0) {
                        Sep(first);
                        text += fmt::format(R"({{ "prefab": "P{}" }})", in_.ConsumeIntegralInRange(0, prefabs - 1));
                        Touch(1);
                    }
                    break;
                case 8:  // a key given twice
                    // Taken one time in eight, because a single repeated key refuses the whole
                    // file and leaves no values to check.
                    if (in_.ConsumeIntegralInRange(0, 7) == 0) {
                        Sep(first);
                        text += R"({ "name": "Twice", "tag": "a", "name": "Twice" })";
                        Touch(1);
                        duplicate = true;
                    }
                    break;
                default: Sep(first), Leaf(parents.back(), static_cast<int>(parents.size())); break;
            }
        }
        // The input may run out at any depth. Closing whatever is still open keeps the text well
        // formed, so a refusal can only come from the nesting or a repeated key.
        while (parents.size() > 1) {
            Close(" ] }", 2);
            parents.pop_back();
        }
        Close(" ] }", 2);
    }

private:
    // The number goes up for the whole document, so these names are unique and a path leads to the
    // one object its values were written for.
    std::string Name() { return fmt::format("O{}", serial_++); }
    void Sep(std::vector<bool>& first) {
        // Call this exactly once, right before an element is written, or the list gets a missing
        // or an extra comma.
        if (!first.back()) text += ", ";
        first.back() = false;
    }
    void Open(const std::string& t, int levels) {
        text += t;
        // `levels` must equal the number of brackets and braces `t` opens, and Close must take off
        // the same number. A mismatch shifts jsonDepth for the rest of the text, and the target
        // then expects the wrong verdict on nesting.
        depth_ += levels;
        jsonDepth = std::max(jsonDepth, depth_);
    }
    void Close(const char* t, int levels) {
        text += t;
        depth_ -= levels;
    }
    // Something `levels` deep was written at the current place.
    void Touch(int levels) { jsonDepth = std::max(jsonDepth, depth_ + levels); }
    // An object with a Values component; `withValues` false: a plain named object (the wide runs).
    void Leaf(const std::string& parent, int depth, bool withValues = true) {
        const std::string name = Name();
        objectDepth = std::max(objectDepth, depth);
        if (!withValues) {
            text += fmt::format(R"({{ "name": "{}" }})", name);
            Touch(1);
            return;
        }
        json fields = json::object();
        // A field drawn again replaces its earlier value, so six draws may leave fewer than six
        // fields, and no key is repeated by accident.
        for (int n = in_.ConsumeIntegralInRange(1, 6); n > 0; --n)
            fields[kFields[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(kFields) - 1)]] = Value(in_);
        json object = {{"name", name}, {"components", json::array({{{"type", "shapes::Values"}, {"fields", fields}}})}};
        text += object.dump();
        // The oracle reads the values as the loader will: from the text (where 5 is unsigned, for one).
        values.push_back({parent + "/" + name, json::parse(fields.dump())});
        bool list = false;
        for (const auto& [key, value] : fields.items()) list = list || value.is_array();
        Touch(list ? 5 : 4);  // the object, its components, the component, its fields (, a list)
    }

    FuzzedDataProvider& in_;
    int depth_ = 0;
    int serial_ = 0;
};

// Prefabs P0..Pn-1, each holding a few of the others (itself too, now and then).
void WritePrefabs(FuzzedDataProvider& in, const std::filesystem::path& folder, int count) {
    std::error_code ec;
    // Cleared first, so that a P7.json from an earlier input can't remain when this one writes
    // only two prefabs. A saved input then behaves the same when run alone.
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    for (int p = 0; p < count; ++p) {
        json children = json::array();
        // References may point to any prefab, this one included, which is how cycles arise. Growth
        // is steep even without a cycle: P0 to P7, each holding the next four times, come to 4^7 =
        // 16384 copies of P7.
        for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
            children.push_back({{"prefab", fmt::format("P{}", in.ConsumeIntegralInRange(0, count - 1))}});
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) children.push_back({{"name", "Part"}});
        const std::string text = json({{"name", fmt::format("P{}", p)}, {"children", children}}).dump();
        fuzz::WriteFile(folder / fmt::format("P{}.json", p), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
}

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// The deepest object and the number of objects, walked without recursion.
std::pair<int, std::size_t> Measure(const engine::Scene& scene) {
    std::vector<std::pair<const engine::Transform*, int>> stack;
    // Roots start at depth 1, the same way Document counts objectDepth, so both can be held
    // against the same limit. An empty scene gives 0 and 0.
    for (const engine::GameObject* root : scene.roots()) stack.push_back({&root->transform(), 1});
    int deepest = 0;
    std::size_t count = 0;
    while (!stack.empty()) {
        // Copied rather than bound by reference, because the pop on the next line destroys the
        // entry.
        const auto [t, depth] = stack.back();
        stack.pop_back();
        ++count;
        deepest = std::max(deepest, depth);
        for (int i = 0; i < t->childCount(); ++i) stack.push_back({&t->GetChild(i), depth + 1});
    }
    return {deepest, count};
}

}  // namespace shapes

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace shapes;
    engine::Engine& engine = fuzz::SharedEngine();
    FuzzedDataProvider in(data, size);
    const std::filesystem::path content = fuzz::ScratchDir() / "shapes";
    const int prefabs = in.ConsumeIntegralInRange(0, 8);
    // Prefabs draw their bytes first, since Build goes on until the input is used up or the text
    // is long enough.
    WritePrefabs(in, content / "prefabs", prefabs);
    Document doc(in);
    doc.Build(prefabs);
    const std::string file = (content / "scenes" / "Shaped.json").string();
    fuzz::WriteFile(file, reinterpret_cast<const uint8_t*>(doc.text.data()), doc.text.size());
    // Drops what came before, so that the errors taken after the load belong to this load alone.
    engine::Log::Clear();
    {
        // Made anew for each input, because the prefab files change under the same names and a
        // loader kept from the last run could still hold the old ones.
        engine::SceneLoader loader(content.string(), Registry());
        engine::Scene scene(engine, "Shaped", -1);
        const engine::LoadResult result = loader.LoadSceneFile(scene, file);
        const std::vector<std::string> errors = fuzz::TakeErrors();
        const std::string prefabDir = (content / "prefabs").string() + "/";
        fuzz::RequireProblemsNameFileAndPlace(result.problems, file, errors, prefabDir);

        // Nesting exactly at the limit is still allowed. Either fault must give one problem and
        // fail the file. When both are present either message will do, depending on which comes
        // first.
        const bool tooDeep = doc.jsonDepth > engine::kMaxJsonDepth;
        if (tooDeep || doc.duplicate) {
            // The reader stops at the first of them in the text.
            fuzz::Require(result.fileFailed && result.problems.size() == 1 &&
                              ((tooDeep && Mentions(result.problems, "nested deeper than")) ||
                               (doc.duplicate && Mentions(result.problems, "is given twice in one object"))),
                          "a document nested past the limit or with a key given twice was not refused");
            engine::Log::Clear();
            return 0;
        }
        // From here on the text is valid, so bad values, prefab cycles and crossed limits may add
        // problems but must not fail the file as a whole.
        fuzz::Require(!result.fileFailed, "a well-formed document failed as a whole");
        const auto [deepest, count] = Measure(scene);
        fuzz::Require(deepest <= engine::SceneLoader::kMaxDepth, fmt::format("objects nest {} deep", deepest));
        fuzz::Require(count <= static_cast<std::size_t>(engine::SceneLoader::kMaxObjects), fmt::format("{} objects", count));
        // objectDepth leaves prefabs out, so it is a lower bound. A document too deep by itself
        // must be reported, while one that only gets too deep through its prefabs is not held to
        // this check.
        if (doc.objectDepth > engine::SceneLoader::kMaxDepth)
            fuzz::Require(Mentions(result.problems, "objects nest deeper than"), "the depth limit was crossed unreported");

        // The value oracle.
        for (const Written& w : doc.values) {
            const engine::Ref<engine::GameObject> object = scene.Find(w.path);
            if (!object) continue;  // left out past a limit
            engine::Ref<Values> component = object->GetComponent<Values>();
            fuzz::Require(static_cast<bool>(component), "no Values on " + w.path);
            const engine::TypeInfo* type = Registry().FindType<Values>();
            for (const auto& [field, given] : w.fields.items()) {
                const std::string at = fmt::format("{} [shapes::Values].{}", w.path, field);
                // The character after the field name matters: without it, a problem about "ints"
                // or "i64" would count as one about "i". The colon ends a problem with the field
                // itself, the dot leads on to a place inside it.
                const bool reported = Mentions(result.problems, at + ":") || Mentions(result.problems, at + ".");
                const std::optional<json> expected = Expected(field, given);
                const json loaded = *Registry().GetJson(*component, *type, field);
                // Expected refuses such a list too; this branch comes first only to give the
                // failure its own message.
                if (field == "three" && given.is_array() && given.size() != 3) {
                    fuzz::Require(reported, fmt::format("{}.{} = {} took a list of the wrong length", w.path, field, given.dump()));
                    continue;
                }
                // A refused value only has to be reported. What the field then holds is not
                // checked, merely printed if the report is absent.
                if (!expected) {
                    fuzz::Require(reported, fmt::format("{}.{} = {} loaded as {} unreported", w.path, field, given.dump(),
                                                        loaded.dump()));
                    continue;
                }
                // The check runs both ways: a good value must not be reported, and it must also
                // have arrived unchanged. Otherwise a loader that complained about everything
                // would pass.
                fuzz::Require(!reported, fmt::format("{}.{} = {} was refused", w.path, field, given.dump()));
                fuzz::Require(loaded == *expected, fmt::format("{}.{} = {} loaded as {}, not {}", w.path, field, given.dump(),
                                                               loaded.dump(), expected->dump()));
            }
        }
    }
    // Placed after the block, so that anything logged while the scene and the loader are destroyed
    // is dropped as well.
    engine::Log::Clear();
    return 0;
}
