#include "engine/Fields.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {

// ---- ReadContext ----

void ReadContext::Problem(std::string message) { problems.push_back({where, std::move(message)}); }

// An empty path, "none" and "null" give a null reference and leave error untouched, so "no object
// wanted" differs from a failed lookup. A resolve hook, when set, takes over completely: the
// current engine is not asked even if the hook finds nothing.
Ref<GameObject> ReadContext::Resolve(const std::string& path, std::string& error) const {
    if (path.empty() || path == "none" || path == "null") return {};
    if (resolve) return resolve(path, error);
    if (!Engine::Current()) {
        error = fmt::format("no engine to look up the path \"{}\"", path);
        return {};
    }
    Ref<GameObject> found = GameObject::Find(path);
    if (!found) error = fmt::format("no object at path \"{}\"", path);
    return found;
}

// Lengthens the path for as long as the Step lives: with where at "points", a Step of "2" makes it
// "points.2". The size is taken before the dot is added, so the destructor cuts off dot and step
// together. Steps on one context must end in the reverse of the order in which they began, which
// nested scopes ensure.
ReadContext::Step::Step(ReadContext& ctx, std::string_view step) : ctx_(ctx), size_(ctx.where.size()) {
    if (!ctx_.where.empty()) ctx_.where += '.';
    ctx_.where += step;
}
ReadContext::Step::~Step() { ctx_.where.resize(size_); }

// ---- Fields ----

void Fields::Add(FieldDef def) {
    // A name that is already present is replaced in place: names stay unique, the later definition
    // wins and the field keeps its position.
    for (auto& existing : fields_)
        if (existing.name == def.name) {
            existing = std::move(def);
            return;
        }
    fields_.push_back(std::move(def));
}

void Fields::AddOp(OpDef def) {
    // Forms of one name that differ in their number of arguments live side by side.
    for (auto& existing : ops_)
        if (existing.name == def.name && existing.arguments.size() == def.arguments.size()) {
            existing = std::move(def);
            return;
        }
    ops_.push_back(std::move(def));
}

// Matches the exact name, case included, and gives null for an unknown one. The result points at
// the entry in fields_ itself, so a later Add of the same name changes what it points to.
const FieldDef* Fields::Find(std::string_view name) const {
    for (const auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

const OpDef* Fields::FindOp(std::string_view name) const {
    for (const auto& o : ops_)
        if (o.name == name) return &o;
    return nullptr;
}

std::vector<const OpDef*> Fields::FindOps(std::string_view name) const {
    std::vector<const OpDef*> out;
    for (const auto& o : ops_)
        if (o.name == name) out.push_back(&o);
    return out;
}

// ---- text helpers ----

namespace {

// The result is a view into the same characters, so the text must outlive it. A carriage return is
// dropped at the end only, where a line with Windows line endings leaves one.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The whole text must be one decimal number: "12" passes, while "12abc" and "1.5" stop early and
// fail, as does a number too large for long long. The plus sign is removed first because
// from_chars does not accept one. After a false result out may still have changed, as with
// "12abc".
bool ParseWhole(std::string_view text, long long& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Parses into a local value, so out changes only on success. from_chars accepts "inf" and "nan",
// and the isfinite test keeps them out of fields. Text beyond the range of F, such as "1e99" for a
// float, comes back as an error in ec.
template <class F>
bool ParseReal(std::string_view text, F& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    F value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// "1 2 3", "1,2,3", "1, 2, 3" or "[1, 2, 3]" into numbers.
bool ParseNumberList(std::string_view text, std::vector<float>& out) {
    out.clear();
    text = Trim(text);
    if (!text.empty() && text.front() == '[') {
        // A lone "[" stops here because its last character is not "]", so at least two characters
        // are left when the brackets are cut off.
        if (text.back() != ']') return false;
        text = text.substr(1, text.size() - 2);
    }
    std::size_t pos = 0;
    // Runs of separators count as one, so "1, ,2" gives 1 and 2. Empty text and "[]" give no
    // numbers but still return true, which is why callers check the count. On failure out keeps
    // the numbers read so far.
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\t')) ++pos;
        if (pos >= text.size()) break;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\t') ++end;
        float v = 0;
        if (!ParseReal(text.substr(pos, end - pos), v)) return false;
        out.push_back(v);
        pos = end;
    }
    return true;
}

// Supplies the "got ..." part of the problem messages. A string is quoted with its content; the
// other kinds are named without their value.
std::string KindOf(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a bool";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return fmt::format("the string \"{}\"", j.get<std::string>());
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return "an unreadable value";
    }
}

// Float reads: any JSON number.
bool JsonToFloat(const json& j, double& out) {
    // Booleans and strings such as "3" do not count as numbers here.
    if (!j.is_number()) return false;
    out = j.get<double>();
    return std::isfinite(out);
}

// A JSON list of numbers as floats. False when it is not one; with `why` set when a number does not fit a
// float (1e39 would become infinity).
bool JsonNumbers(const json& j, std::vector<float>& out, std::string& why) {
    out.clear();
    if (!j.is_array()) return false;
    for (const auto& item : j) {
        double d = 0;
        if (!JsonToFloat(item, d)) return false;
        if (std::abs(d) > std::numeric_limits<float>::max()) {
            why = fmt::format("{} is out of the range of a float", d);
            return false;
        }
        out.push_back(static_cast<float>(d));
    }
    return true;
}

// fmt writes the shortest digits that read back as the same value of the given type. The float
// overload therefore gives "0.1" for 0.1f, where a conversion to double first would give
// "0.10000000149011612".
std::string Number(float v) { return fmt::format("{}", v); }
std::string Number(double v) { return fmt::format("{}", v); }

// "#RRGGBB" or "#RRGGBBAA" into 0..1 channels.
bool ParseHexColour(std::string_view text, glm::vec4& out) {
    text = Trim(text);
    if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9)) return false;
    // Alpha starts at 1 and keeps that value in the six-digit form.
    float channels[4] = {1, 1, 1, 1};
    // Seven characters give three rounds and nine give four: at i = 3 the test is 7 < 7 for the
    // short form and ends the loop. "#FF8000" becomes 1, 128/255 (about 0.502), 0 and alpha 1.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned value = 0;
        const char* begin = text.data() + 1 + i * 2;
        const auto [end, ec] = std::from_chars(begin, begin + 2, value, 16);
        // Both digits must be used up: "1G" parses as 1 but stops after one character, so it is
        // refused.
        if (ec != std::errc() || end != begin + 2) return false;
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Same angle order as Transform: yaw about Y, then pitch about X, then roll about Z.
glm::quat FromEuler(const glm::vec3& degrees) {
    // In a quaternion product the rightmost factor acts on a vector first, here the roll. ToEuler
    // takes rotations apart in the matching order, so the two must change together.
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

float CleanDegrees(float d) {
    // fmod keeps the sign of its input, so -90 stays -90 and the next line lifts it to 270.
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    // Keep 90 as 90 rather than 89.99999 after the trip through a quaternion.
    r = std::round(r * 10000.0f) / 10000.0f;
    // Rounding can reach the top again: 359.99997 becomes 360 and must wrap to 0 to keep the
    // result below 360.
    if (r >= 360.0f) r = 0.0f;
    return r + 0.0f;  // no "-0"
}

// The angles come out as yaw, pitch and roll but are returned as x = pitch, y = yaw, z = roll, the
// layout FromEuler takes. They lie from 0 up to but not including 360, so a yaw set as -90 reads
// back as 270. Several sets of angles can describe one rotation, so the numbers may differ from
// those once set.
glm::vec3 ToEuler(const glm::quat& q) {
    float yaw = 0, pitch = 0, roll = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), yaw, pitch, roll);
    return {CleanDegrees(glm::degrees(pitch)), CleanDegrees(glm::degrees(yaw)), CleanDegrees(glm::degrees(roll))};
}

// ---- leaf kinds ----

class BoolType final : public ValueType {
public:
    std::string Name() const override { return "bool"; }
    json ToJson(const void* v) const override { return *static_cast<const bool*>(v); }
    std::string ToText(const void* v) const override { return *static_cast<const bool*>(v) ? "1" : "0"; }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        if (in.is_boolean()) {
            *static_cast<bool*>(v) = in.get<bool>();
            return true;
        }
        if (in.is_number_integer() || in.is_number_unsigned()) {
            const auto n = in.get<unsigned long long>();
            if (n == 0 || n == 1) {
                *static_cast<bool*>(v) = n == 1;
                return true;
            }
        }
        ctx.Problem(fmt::format("expected true or false, got {}", KindOf(in)));
        return false;
    }
    bool FromText(void* v, std::string_view text, ReadContext& ctx) const override {
        text = Trim(text);
        if (text == "1" || text == "true") {
            *static_cast<bool*>(v) = true;
            return true;
        }
        if (text == "0" || text == "false") {
            *static_cast<bool*>(v) = false;
            return true;
        }
        ctx.Problem(fmt::format("expected 0, 1, true or false, got \"{}\"", text));
        return false;
    }
};

class IntType final : public ValueType {
public:
    std::string Name() const override { return "int"; }
    json ToJson(const void* v) const override { return *static_cast<const int*>(v); }
    std::string ToText(const void* v) const override { return std::to_string(*static_cast<const int*>(v)); }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        long long n = 0;
        bool whole = false;
        // is_number_integer() holds for unsigned numbers too, which get<long long>() would wrap: 2^64 - 1 is no -1.
        if (in.is_number_integer() && !in.is_number_unsigned()) {
            n = in.get<long long>();
            whole = true;
        } else if (in.is_number_unsigned()) {
            const auto u = in.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
                ctx.Problem(fmt::format("{} is out of the range of an int", u));
                return false;
            }
            n = static_cast<long long>(u);
            whole = true;
        } else if (in.is_number_float()) {
            const double d = in.get<double>();
            whole = std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 1e12;
            if (whole) n = static_cast<long long>(d);
        }
        if (!whole) {
            ctx.Problem(fmt::format("expected a whole number, got {}", KindOf(in)));
            return false;
        }
        return Store(v, n, ctx);
    }
    bool FromText(void* v, std::string_view text, ReadContext& ctx) const override {
        long long n = 0;
        if (!ParseWhole(text, n)) {
            ctx.Problem(fmt::format("expected a whole number, got \"{}\"", Trim(text)));
            return false;
        }
        return Store(v, n, ctx);
    }

private:
    static bool Store(void* v, long long n, ReadContext& ctx) {
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            ctx.Problem(fmt::format("{} is out of the range of an int", n));
            return false;
        }
        *static_cast<int*>(v) = static_cast<int>(n);
        return true;
    }
};

template <class F>
class RealType final : public ValueType {
public:
    std::string Name() const override { return std::is_same_v<F, float> ? "float" : "double"; }
    json ToJson(const void* v) const override { return *static_cast<const F*>(v); }
    std::string ToText(const void* v) const override { return Number(*static_cast<const F*>(v)); }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        double d = 0;
        if (!JsonToFloat(in, d)) {
            ctx.Problem(fmt::format("expected a number, got {}", KindOf(in)));
            return false;
        }
        // JSON numbers arrive as double, so 1e300 is finite here but would not fit a float. For
        // double the condition is false at compile time.
        if (std::is_same_v<F, float> && std::abs(d) > std::numeric_limits<float>::max()) {
            ctx.Problem(fmt::format("{} is out of the range of a float", d));
            return false;
        }
        *static_cast<F*>(v) = static_cast<F>(d);
        return true;
    }
    bool FromText(void* v, std::string_view text, ReadContext& ctx) const override {
        F value{};
        // The text is parsed directly as F, so a number too large for it already fails here and
        // needs no range check of its own.
        if (!ParseReal(text, value)) {
            ctx.Problem(fmt::format("expected a number, got \"{}\"", Trim(text)));
            return false;
        }
        *static_cast<F*>(v) = value;
        return true;
    }
};

class StringType final : public ValueType {
public:
    std::string Name() const override { return "string"; }
    json ToJson(const void* v) const override { return *static_cast<const std::string*>(v); }
    std::string ToText(const void* v) const override { return *static_cast<const std::string*>(v); }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        if (!in.is_string()) {
            ctx.Problem(fmt::format("expected a string, got {}", KindOf(in)));
            return false;
        }
        *static_cast<std::string*>(v) = in.get<std::string>();
        return true;
    }
    // Takes the text as it stands, outer spaces included, and cannot fail. The base FromText would
    // turn "5" into a number, which FromJson refuses; this override keeps it as a string.
    bool FromText(void* v, std::string_view text, ReadContext&) const override {
        *static_cast<std::string*>(v) = std::string(text);
        return true;
    }
};

template <int N>
class VecType final : public ValueType {
public:
    using V = glm::vec<N, float, glm::defaultp>;
    std::string Name() const override { return fmt::format("vec{}", N); }
    json ToJson(const void* v) const override {
        const V& value = *static_cast<const V*>(v);
        json out = json::array();
        for (int i = 0; i < N; ++i) out.push_back(value[i]);
        return out;
    }
    std::string ToText(const void* v) const override {
        const V& value = *static_cast<const V*>(v);
        std::string out;
        for (int i = 0; i < N; ++i) out += (i ? " " : "") + Number(value[i]);
        return out;
    }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        if constexpr (N == 4) {
            glm::vec4 colour;
            if (in.is_string() && ParseHexColour(in.get<std::string>(), colour)) {
                *static_cast<V*>(v) = colour;
                return true;
            }
        }
        std::vector<float> numbers;
        std::string why;
        if (!JsonNumbers(in, numbers, why) || numbers.size() != N) {
            ctx.Problem(!why.empty() ? why : fmt::format("expected a list of {} numbers, got {}", N, KindOf(in)));
            return false;
        }
        return Store(v, numbers);
    }
    bool FromText(void* v, std::string_view text, ReadContext& ctx) const override {
        if constexpr (N == 4) {
            glm::vec4 colour;
            if (ParseHexColour(text, colour)) {
                *static_cast<V*>(v) = colour;
                return true;
            }
        }
        std::vector<float> numbers;
        if (!ParseNumberList(text, numbers) || numbers.size() != N) {
            ctx.Problem(fmt::format("expected {} numbers, got \"{}\"", N, Trim(text)));
            return false;
        }
        return Store(v, numbers);
    }

private:
    // The callers have already made sure that numbers holds exactly N items.
    static bool Store(void* v, const std::vector<float>& numbers) {
        V& value = *static_cast<V*>(v);
        for (int i = 0; i < N; ++i) value[i] = numbers[static_cast<std::size_t>(i)];
        return true;
    }
};

class QuatType final : public ValueType {
public:
    std::string Name() const override { return "rotation"; }
    json ToJson(const void* v) const override {
        const glm::vec3 e = ToEuler(*static_cast<const glm::quat*>(v));
        return json::array({e.x, e.y, e.z});
    }
    std::string ToText(const void* v) const override {
        const glm::vec3 e = ToEuler(*static_cast<const glm::quat*>(v));
        return Number(e.x) + " " + Number(e.y) + " " + Number(e.z);
    }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        std::vector<float> numbers;
        std::string why;
        if (!JsonNumbers(in, numbers, why) || (numbers.size() != 3 && numbers.size() != 4)) {
            ctx.Problem(!why.empty() ? why
                                     : fmt::format("expected Euler degrees [x, y, z] or a quaternion [x, y, z, w], got {}",
                                                   KindOf(in)));
            return false;
        }
        return Store(v, numbers, ctx);
    }
    bool FromText(void* v, std::string_view text, ReadContext& ctx) const override {
        std::vector<float> numbers;
        if (!ParseNumberList(text, numbers) || (numbers.size() != 3 && numbers.size() != 4)) {
            ctx.Problem(fmt::format("expected Euler degrees \"x y z\" or a quaternion \"x y z w\", got \"{}\"",
                                    Trim(text)));
            return false;
        }
        return Store(v, numbers, ctx);
    }

private:
    static bool Store(void* v, const std::vector<float>& n, ReadContext& ctx) {
        if (n.size() == 3) {
            *static_cast<glm::quat*>(v) = FromEuler({n[0], n[1], n[2]});
            return true;
        }
        const glm::quat q(n[3], n[0], n[1], n[2]);  // glm takes w first
        // The length is tested before normalize, which divides by it. Any larger length is
        // accepted: [0, 0, 0, 2] is scaled to 0, 0, 0, 1, the rotation that turns nothing.
        if (glm::length(q) < 1e-6f) {
            ctx.Problem("a quaternion of length zero is no rotation");
            return false;
        }
        *static_cast<glm::quat*>(v) = glm::normalize(q);
        return true;
    }
};

class ColorType final : public ValueType {
public:
    std::string Name() const override { return "color"; }
    json ToJson(const void* v) const override {
        const Color& c = *static_cast<const Color*>(v);
        return json::array({c.r, c.g, c.b, c.a});
    }
    std::string ToText(const void* v) const override {
        const Color& c = *static_cast<const Color*>(v);
        return Number(c.r) + " " + Number(c.g) + " " + Number(c.b) + " " + Number(c.a);
    }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override {
        glm::vec4 hex;
        if (in.is_string() && ParseHexColour(in.get<std::string>(), hex)) {
            *static_cast<Color*>(v) = Color(hex);
            return true;
        }
        std::vector<float> numbers;
        std::string why;
        if (!JsonNumbers(in, numbers, why) || (numbers.size() != 3 && numbers.size() != 4)) {
            ctx.Problem(!why.empty() ? why
                                     : fmt::format("expected [r, g, b, a], [r, g, b] or \"#RRGGBBAA\", got {}", KindOf(in)));
            return false;
        }
        return Store(v, numbers);
    }
    bool FromText(void* v, std::string_view text, ReadContext& ctx) const override {
        glm::vec4 hex;
        if (ParseHexColour(text, hex)) {
            *static_cast<Color*>(v) = Color(hex);
            return true;
        }
        std::vector<float> numbers;
        if (!ParseNumberList(text, numbers) || (numbers.size() != 3 && numbers.size() != 4)) {
            ctx.Problem(fmt::format("expected \"r g b a\", \"r g b\" or \"#RRGGBBAA\", got \"{}\"", Trim(text)));
            return false;
        }
        return Store(v, numbers);
    }

private:
    // The callers let through three or four items only; with three the alpha becomes 1.
    static bool Store(void* v, const std::vector<float>& n) {
        *static_cast<Color*>(v) = Color(n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f);
        return true;
    }
};

class JsonType final : public ValueType {
public:
    std::string Name() const override { return "json"; }
    json ToJson(const void* v) const override { return *static_cast<const json*>(v); }
    std::string ToText(const void* v) const override {
        const json& j = *static_cast<const json*>(v);
        // A string is written without quotes, other content as compact JSON. This kind has no
        // FromText of its own and reads text through the base method.
        return j.is_string() ? j.get<std::string>() : j.dump();
    }
    bool FromJson(void* v, const json& in, ReadContext&) const override {
        *static_cast<json*>(v) = in;
        return true;
    }
};

}  // namespace

// Serves the kinds without a text reader of their own. The text is tried as JSON with exceptions
// turned off, and what does not parse is passed on as a plain string, so the kind's FromJson has
// the final say. For JsonType, "true" becomes a bool, "[1, 2]" a list and "hello" a string.
bool ValueType::FromText(void* value, std::string_view text, ReadContext& ctx) const {
    json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) parsed = std::string(text);
    return FromJson(value, parsed, ctx);
}

// The converter is a function-local static: it is built on the first call, so static objects in
// other source files can use it during start-up, and later calls return the same object. Its
// address can therefore stand for the type.
#define SCHOOLDAY_VALUE_TYPE_IMPL(T, Impl) \
    const ValueType& ValueTypeFor<T>::Get() { \
        static const Impl type;              \
        return type;                         \
    }
SCHOOLDAY_VALUE_TYPE_IMPL(bool, BoolType)
SCHOOLDAY_VALUE_TYPE_IMPL(int, IntType)
SCHOOLDAY_VALUE_TYPE_IMPL(float, RealType<float>)
SCHOOLDAY_VALUE_TYPE_IMPL(double, RealType<double>)
SCHOOLDAY_VALUE_TYPE_IMPL(std::string, StringType)
SCHOOLDAY_VALUE_TYPE_IMPL(glm::vec2, VecType<2>)
SCHOOLDAY_VALUE_TYPE_IMPL(glm::vec3, VecType<3>)
SCHOOLDAY_VALUE_TYPE_IMPL(glm::vec4, VecType<4>)
SCHOOLDAY_VALUE_TYPE_IMPL(glm::quat, QuatType)
SCHOOLDAY_VALUE_TYPE_IMPL(Color, ColorType)
SCHOOLDAY_VALUE_TYPE_IMPL(json, JsonType)
#undef SCHOOLDAY_VALUE_TYPE_IMPL

namespace detail {

// ---- references ----

json RefTypeBase::ToJson(const void* value) const {
    // A reference is stored as the path its target has at this moment. No target gives JSON null
    // here and the word "none" in ToText.
    GameObject* target = Target(value);
    return target ? json(target->Path()) : json(nullptr);
}

std::string RefTypeBase::ToText(const void* value) const {
    GameObject* target = Target(value);
    return target ? target->Path() : "none";
}

bool RefTypeBase::FromJson(void* value, const json& in, ReadContext& ctx) const {
    // Null clears the reference through the same Bind that sets it.
    if (in.is_null()) {
        std::string unused;
        return Bind(value, nullptr, unused);
    }
    if (!in.is_string()) {
        ctx.Problem(fmt::format("expected an object path or null, got {}", KindOf(in)));
        return false;
    }
    // A JSON string follows the text rules, so "none" clears the reference here as well.
    return FromText(value, in.get<std::string>(), ctx);
}

bool RefTypeBase::FromText(void* value, std::string_view text, ReadContext& ctx) const {
    const std::string path(Trim(text));
    std::string error;
    // These words must be caught before Resolve, which also answers them with a null reference;
    // further down that would count as an object not found.
    if (path.empty() || path == "none" || path == "null") return Bind(value, nullptr, error);
    Ref<GameObject> object = ctx.Resolve(path, error);
    if (!object) {
        ctx.Problem(error.empty() ? fmt::format("no object at path \"{}\"", path) : error);
        return false;
    }
    // Finding an object is not enough: Bind decides whether this reference can hold it and
    // supplies the message when it cannot.
    if (!Bind(value, object.Get(), error)) {
        ctx.Problem(error);
        return false;
    }
    return true;
}

// ---- other whole numbers ----

json IntegerTypeBase::ToJson(const void* value) const { return GetNumber(value); }
std::string IntegerTypeBase::ToText(const void* value) const { return std::to_string(GetNumber(value)); }

bool IntegerTypeBase::FromJson(void* value, const json& in, ReadContext& ctx) const {
    if (in.is_number_integer() && !in.is_number_unsigned()) return Store(value, in.get<long long>(), ctx);
    if (in.is_number_unsigned()) {
        const auto u = in.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(max_)) {
            ctx.Problem(fmt::format("{} is out of the range of a {}", u, name_));
            return false;
        }
        return Store(value, static_cast<long long>(u), ctx);
    }
    if (in.is_number_float()) {
        const double d = in.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 1e15) return Store(value, static_cast<long long>(d), ctx);
    }
    ctx.Problem(fmt::format("expected a whole number, got {}", KindOf(in)));
    return false;
}

bool IntegerTypeBase::FromText(void* value, std::string_view text, ReadContext& ctx) const {
    long long n = 0;
    if (!ParseWhole(text, n)) {
        ctx.Problem(fmt::format("expected a whole number, got \"{}\"", Trim(text)));
        return false;
    }
    return Store(value, n, ctx);
}

// SetNumber is reached only through this check, with both ends of the range allowed. With min_ 0
// and max_ 255, 255 is stored, while 256 is reported and the old value stays.
bool IntegerTypeBase::Store(void* value, long long number, ReadContext& ctx) const {
    if (number < min_ || number > max_) {
        ctx.Problem(fmt::format("{} is out of the range of a {}", number, name_));
        return false;
    }
    SetNumber(value, number);
    return true;
}

// ---- enums ----

json EnumTypeBase::ToJson(const void* value) const {
    // When two names share a number, the first in names_ is written. A number without a name is
    // written as it is rather than lost, and both readers take numbers back without matching them
    // against names_.
    const long long n = GetNumber(value);
    for (const auto& [number, name] : names_)
        if (number == n) return name;
    return n;
}

std::string EnumTypeBase::ToText(const void* value) const {
    const json j = ToJson(value);
    // ToJson yields either a name or a whole number, so these two cases cover it.
    return j.is_string() ? j.get<std::string>() : std::to_string(j.get<long long>());
}

std::string EnumTypeBase::KnownNames() const {
    std::string known;
    for (const auto& entry : names_) known += (known.empty() ? "" : ", ") + entry.second;
    return known;
}

bool EnumTypeBase::StoreNumber(void* value, long long number, ReadContext& ctx) const {
    bool known = number >= min_ && number <= max_;
    if (known && !names_.empty()) {
        // A number must be one of the named values (or, for flags, made of them): 99 is no job kind.
        long long all = 0;
        bool named = false;
        for (const auto& entry : names_) {
            all |= entry.first;
            named = named || entry.first == number;
        }
        known = named || (flags_ && number > 0 && (number & ~all) == 0);
    }
    if (!known) {
        ctx.Problem(names_.empty() ? fmt::format("{} is out of the range of {}", number, name_)
                                   : fmt::format("{} is not a value of {} ({})", number, name_, KnownNames()));
        return false;
    }
    SetNumber(value, number);
    return true;
}

bool EnumTypeBase::FromJson(void* value, const json& in, ReadContext& ctx) const {
    if (in.is_string()) return FromText(value, in.get<std::string>(), ctx);
    if (in.is_number_integer() && !in.is_number_unsigned()) return StoreNumber(value, in.get<long long>(), ctx);
    if (in.is_number_unsigned()) {
        const auto u = in.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            ctx.Problem(fmt::format("{} is out of the range of {}", u, name_));
            return false;
        }
        return StoreNumber(value, static_cast<long long>(u), ctx);
    }
    ctx.Problem(fmt::format("expected a name of {} or a number, got {}", name_, KindOf(in)));
    return false;
}

bool EnumTypeBase::FromText(void* value, std::string_view text, ReadContext& ctx) const {
    text = Trim(text);
    for (const auto& [number, name] : names_)
        if (name == text) {
            SetNumber(value, number);
            return true;
        }
    long long n = 0;
    if (ParseWhole(text, n)) return StoreNumber(value, n, ctx);
    const std::string known = KnownNames();
    ctx.Problem(known.empty() ? fmt::format("expected a number for {}, got \"{}\"", name_, text)
                              : fmt::format("\"{}\" is not a value of {} ({})", text, name_, known));
    return false;
}

// ---- lists ----

json ListTypeBase::ToJson(const void* value) const {
    json out = json::array();
    void* list = const_cast<void*>(value);  // read only: the visitor does not change the elements
    for (std::size_t i = 0, n = ListSize(value); i < n; ++i)
        VisitElement(list, i, [&](void* element) { out.push_back(element_.ToJson(element)); });
    return out;
}

std::string ListTypeBase::ToText(const void* value) const {
    std::string out;
    void* list = const_cast<void*>(value);
    // The comma goes before each element but the first, so three ints give "1,2,3". An empty list
    // gives empty text, which FromText reads back as no items.
    for (std::size_t i = 0, n = ListSize(value); i < n; ++i)
        VisitElement(list, i, [&](void* element) { out += (i ? "," : "") + element_.ToText(element); });
    return out;
}

bool ListTypeBase::FromJson(void* value, const json& in, ReadContext& ctx) const {
    if (!in.is_array()) {
        ctx.Problem(fmt::format("expected a list, got {}", KindOf(in)));
        return false;
    }
    bool ok = true;
    std::size_t count = in.size();
    // A FixedSize of 0 means the length is free and the list takes that of the input. With a fixed
    // length a wrong count is reported, but the items that fit are still read: for size 3, five
    // items fill all three, and two items set the first two and leave the third as it was. The
    // result is false in both cases.
    if (const std::size_t fixed = FixedSize(); fixed != 0 && count != fixed) {
        ctx.Problem(fmt::format("expected {} items, got {}", fixed, count));
        ok = false;
        count = std::min(count, fixed);
    } else {
        Resize(value, count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The index becomes part of the path, so a problem in the third item is reported under
        // "2". The element's read stands to the left of && so that later items are still read, and
        // their problems gathered, after one has failed.
        ReadContext::Step step(ctx, std::to_string(i));
        VisitElement(value, i, [&](void* element) { ok = element_.FromJson(element, in[i], ctx) && ok; });
    }
    return ok;
}

bool ListTypeBase::FromText(void* value, std::string_view text, ReadContext& ctx) const {
    text = Trim(text);
    // An opening bracket selects JSON with the rules of FromJson; other text is split at commas.
    if (!text.empty() && text.front() == '[') {
        json parsed = json::parse(text.begin(), text.end(), nullptr, false);
        if (parsed.is_discarded()) {
            ctx.Problem(fmt::format("\"{}\" is not a JSON list", text));
            return false;
        }
        return FromJson(value, parsed, ctx);
    }
    std::vector<std::string_view> items;
    // The test is <= so that a trailing comma counts: "a," gives "a" and an empty item. For "a,b"
    // pos runs 0, 2, 4 and stops because 4 is past the size of 3. Empty text skips the loop, which
    // empties a list of free length.
    for (std::size_t pos = 0; !text.empty() && pos <= text.size();) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        items.push_back(Trim(text.substr(pos, comma - pos)));
        pos = comma + 1;
    }
    bool ok = true;
    std::size_t count = items.size();
    // Unlike in FromJson, a wrong count ends the read before any element is written.
    if (const std::size_t fixed = FixedSize(); fixed != 0 && count != fixed) {
        ctx.Problem(fmt::format("expected {} items, got {}", fixed, count));
        return false;
    }
    Resize(value, count);
    for (std::size_t i = 0; i < count; ++i) {
        ReadContext::Step step(ctx, std::to_string(i));
        VisitElement(value, i, [&](void* element) { ok = element_.FromText(element, items[i], ctx) && ok; });
    }
    return ok;
}

// ---- records ----

FieldOwner RecordTypeBase::Owner(const void* value) const {
    // The const_cast lets ToJson and FromJson share this helper; ToJson uses the result for
    // reading only.
    return FieldOwner{nullptr, const_cast<void*>(value), &type_};
}

json RecordTypeBase::ToJson(const void* value) const {
    json out = json::object();
    const FieldOwner owner = Owner(value);
    for (const auto& def : fields_.fields())
        def.read(owner, [&](const void* field) { out[def.name] = def.type->ToJson(field); });
    return out;
}

// The text form of a record is its JSON on a single line.
std::string RecordTypeBase::ToText(const void* value) const { return ToJson(value).dump(); }

// This only logs; the field stays in the table. A pointer to an inherited member carries the base
// class as its class, so declaredOn can name the base while Owner passes type_. The message shows
// the form that names the record itself.
void RecordTypeBase::CheckOwners() const {
    for (const auto& def : fields_.fields())
        if (def.declaredOn && *def.declaredOn != type_)
            Log::Errorf("record {}: the field \"{}\" is declared on {}; write f.field<{}>(...) for it", name_, def.name,
                        DemangledTypeName(*def.declaredOn), name_);
}

bool RecordTypeBase::FromJson(void* value, const json& in, ReadContext& ctx) const {
    if (!in.is_object()) {
        ctx.Problem(fmt::format("expected an object of {}'s fields, got {}", name_, KindOf(in)));
        return false;
    }
    bool ok = true;
    const FieldOwner owner = Owner(value);
    // The input drives the loop, so fields it does not mention keep their values. An unknown or
    // read-only key is reported and skipped, and the remaining keys are still applied, so a false
    // result can leave the record partly changed.
    for (const auto& [key, item] : in.items()) {
        ReadContext::Step step(ctx, key);
        const FieldDef* def = fields_.Find(key);
        if (!def) {
            ctx.Problem(fmt::format("{} has no field \"{}\"", name_, key));
            ok = false;
            continue;
        }
        if (!def->hasSetter) {
            ctx.Problem(fmt::format("{}.{} is read-only", name_, key));
            ok = false;
            continue;
        }
        const json& itemValue = item;  // clang before 16 cannot capture a structured binding
        // The field's result leaves through ok, since the callback returns true whether or not the
        // read succeeded. Calling FromJson to the left of && keeps later fields being read after a
        // failure.
        def->write(owner, [&](void* field) {
            ok = def->type->FromJson(field, itemValue, ctx) && ok;
            return true;
        });
    }
    return ok;
}

}  // namespace detail

}  // namespace engine
