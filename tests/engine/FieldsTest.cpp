/*
 * Tests the reflection layer that lets scene files and a text console read, write and call into
 * components by name. A describe function lists the fields and operations of a type, TypeRegistry
 * turns that into a TypeInfo, and dotted paths are then resolved against a live object. The sample
 * types at the top cover the field kinds, and the FieldsTest fixture puts them in a small world
 * for the tests that follow. Later tests look at name lookup in the registry and at StaticFields,
 * which gives process-wide variables the same text form.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/Fields.h"
#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {
namespace Managers {

// The enumerators count from 0, which the tests rely on: the number 2 in a file reads as Carry,
// while 99 and -1 are refused.
enum class Job { Sit, Walk, Carry };

// A plain record, not a component. It is reached only through the field that holds it, as in
// lbehaviours.dialogs.0.iterator.
struct Dialog {
    int iterator = 0;
    std::string line;
    std::vector<int> steps;
    static void describe(Fields& f) {
        f.field("iterator", &Dialog::iterator);
        f.field("line", &Dialog::line);
        f.field("steps", &Dialog::steps);
    }
};

// A record built on another names itself as the owner of the base's members.
struct NamedDialog : Dialog {
    std::string speaker;
    static void describe(Fields& f) {
        // The type of &Dialog::iterator names Dialog as the owner, and so would
        // &NamedDialog::iterator, because the member is inherited. The owner therefore has to be
        // given explicitly.
        f.field<NamedDialog>("iterator", &Dialog::iterator);
        f.field("speaker", &NamedDialog::speaker);
    }
};

// ...and one that forgets is told so.
struct CarelessDialog : Dialog {
    // Dialog::describe passes members owned by Dialog, so nothing here tells Fields that
    // CarelessDialog is the record being described. RecordTest expects the log message that
    // results.
    static void describe(Fields& f) { Dialog::describe(f); }
};

// Nests a reference and a list of records inside a record, so that paths and error locations can
// be tested several levels deep.
struct Behaviours {
    int actionCount = 0;
    Ref<Transform> m_TalkButton;
    std::vector<Dialog> dialogs;
    static void describe(Fields& f) {
        f.field("actionCount", &Behaviours::actionCount);
        f.field("m_TalkButton", &Behaviours::m_TalkButton);
        f.field("dialogs", &Behaviours::dialogs);
    }
};

// The component under test, with one member for each kind of value to be converted. The defaults
// matter: some tests check that a refused value leaves them in place.
class Pointer : public Behaviour {
public:
    bool isUpdated = false;
    int count = 0;
    unsigned mask = 0;
    std::int64_t big = 0;
    float speed = 1;
    double precise = 0;
    std::string label = "default";
    Job job = Job::Sit;
    glm::vec2 v2{0};
    glm::vec3 v3{0};
    glm::vec4 v4{0};
    // The constructor takes w first, so this is the identity rotation. Files use another order,
    // three Euler angles in degrees or x, y, z, w: [0, 0.7071068, 0, 0.7071068] reads as 0 90 0.
    glm::quat turn{1, 0, 0, 0};
    Color tint;
    json extra;
    // References are written as object paths in files and text. For a Ref to a component the path
    // still names the object, and the component is looked up on it.
    Ref<GameObject> target;
    Ref<Transform> point;
    Ref<Pointer> other;
    std::vector<int> numbers;
    std::array<float, 3> weights{};
    std::vector<Ref<GameObject>> items;
    // std::vector<bool> packs its items into bits, so there is no bool in memory to point at.
    // Setting flags.1 has to work despite that.
    std::vector<bool> flags;
    std::vector<std::vector<int>> grid;
    Behaviours lbehaviours;
    NamedDialog named;

    // These three are left out of describe. They record what the operations did, and the tests
    // read them directly.
    int pauses = 0;
    int level = -1;
    std::string said;

    void PauseMenu() { ++pauses; }
    void LoadLevel(int i) { level = i; }
    void Say(const std::string& text) { said = text; }
    void Explode() { throw std::runtime_error("boom"); }
    int hidden() const { return count * 2; }
    // Integer division drops the remainder, so only even values come back unchanged: 8 stores 4
    // and reads as 8, but 7 would store 3 and read as 6.
    void setHidden(int v) { count = v / 2; }

    // The strings are the names that files, paths and error messages use. A member not listed here
    // cannot be reached through the registry.
    static void describe(Fields& f) {
        f.field("isUpdated", &Pointer::isUpdated);
        f.field("count", &Pointer::count);
        f.field("mask", &Pointer::mask);
        f.field("big", &Pointer::big);
        f.field("speed", &Pointer::speed);
        f.field("precise", &Pointer::precise);
        f.field("label", &Pointer::label);
        f.field("job", &Pointer::job);
        f.field("v2", &Pointer::v2);
        f.field("v3", &Pointer::v3);
        f.field("v4", &Pointer::v4);
        f.field("turn", &Pointer::turn);
        f.field("tint", &Pointer::tint);
        f.field("extra", &Pointer::extra);
        f.field("target", &Pointer::target);
        f.field("point", &Pointer::point);
        f.field("other", &Pointer::other);
        f.field("numbers", &Pointer::numbers);
        f.field("weights", &Pointer::weights);
        f.field("items", &Pointer::items);
        f.field("flags", &Pointer::flags);
        f.field("grid", &Pointer::grid);
        f.field("lbehaviours", &Pointer::lbehaviours);
        f.field("named", &Pointer::named);
        // No member is called doubled. Reads go through hidden() and writes through setHidden(),
        // so setting it changes count.
        f.field("doubled", &Pointer::hidden, &Pointer::setHidden);
        f.op("PauseMenu", &Pointer::PauseMenu);
        f.op("LoadLevel", &Pointer::LoadLevel);
        f.op("Say", &Pointer::Say);
        // Throws on purpose, to show that an exception from an operation comes back as an error
        // Status and does not leave Call.
        f.op("Explode", &Pointer::Explode);
    }
};

// Adds to its base's fields.
class FancyPointer : public Pointer {
public:
    int extraLevel = 0;
    static void describe(Fields& f) {
        // Without this call the type would lose speed and LoadLevel, which a later test uses
        // through FancyPointer's own TypeInfo. Unlike a record, a component may hand over to its
        // base in this way.
        Pointer::describe(f);
        f.field("extraLevel", &FancyPointer::extraLevel);
    }
};

}  // namespace Managers

namespace Other {
// Shares its short name with Managers::Pointer, to make a lookup by "Pointer" ambiguous once both
// are registered.
class Pointer : public Behaviour {};
}  // namespace Other
}  // namespace

// A specialization of an engine template must be declared in a namespace that encloses engine.
// That is why the unnamed namespace is closed before it and opened again after it.
template <>
struct engine::EnumNames<Managers::Job> {
    // The names serve for reading, for writing and for the list in error messages, which shows
    // them in this order: (Sit, Walk, Carry).
    static constexpr std::pair<Managers::Job, const char*> values[] = {
        {Managers::Job::Sit, "Sit"}, {Managers::Job::Walk, "Walk"}, {Managers::Job::Carry, "Carry"}};
};

namespace {

using Managers::Pointer;

// Gives each test a fresh world holding /Target, /Target/Child and /Holder, with the Pointer under
// test on /Holder. The paths in the case tables refer to these objects.
class FieldsTest : public ::testing::Test {
protected:
    FieldsTest() {
        RegisterEngineTypes(registry);
        registry.Register<Pointer>();
        registry.Register<Managers::FancyPointer>();
        target = &world.Create("Target");
        child = &world.Create("Child", target);
        holder = &world.Create("Holder");
        pointer = &holder->AddComponent<Pointer>();
        type = registry.FindType<Pointer>();
    }

    // Get and Set fold success and failure into one string, so a single EXPECT_EQ covers the
    // outcome and the exact error text.
    std::string Get(const std::string& path) {
        auto r = registry.GetText(*pointer, *type, path);
        return r ? *r : "error: " + r.error;
    }
    std::string Set(const std::string& path, const std::string& text) {
        Status s = registry.SetText(*pointer, *type, path, text);
        return s ? "ok" : "error: " + s.error;
    }

    TestWorld world;
    TypeRegistry registry;
    // These pointers are borrowed. The constructor fills them from world and registry, and they
    // are not freed here.
    GameObject* target = nullptr;
    GameObject* child = nullptr;
    GameObject* holder = nullptr;
    Pointer* pointer = nullptr;
    const TypeInfo* type = nullptr;
};

// File value -> object -> console text, then that text -> object -> the file value again.
TEST_F(FieldsTest, EveryFieldKindRoundTripsBetweenFileObjectAndText) {
    holder->AddComponent<Pointer>();  // "other" refers to the first Pointer on /Holder
    struct Case {
        const char* field;
        json file;
        const char* text;
        json canonical;  // what the object writes back (null: same as `file`)
    };
    // In these braces a list made up only of pairs that start with a string becomes a JSON object,
    // and other lists become arrays. Colour strings hold two hex digits per channel: in #FF0000FF,
    // FF is 255/255 = 1 and 00 is 0, giving 1 0 0 1. A six-digit colour gets alpha 1.
    const Case cases[] = {
        {"isUpdated", true, "1", nullptr},
        {"isUpdated", 0, "0", false},
        {"count", -3, "-3", nullptr},
        {"count", 4.0, "4", 4},
        {"mask", 4294967295u, "4294967295", nullptr},
        {"big", -9000000000LL, "-9000000000", nullptr},
        {"speed", 2.5, "2.5", nullptr},
        {"speed", -0.625, "-0.625", nullptr},
        {"speed", 1, "1", 1.0},
        {"precise", 0.1, "0.1", nullptr},
        {"label", "two words", "two words", nullptr},
        {"job", "Walk", "Walk", nullptr},
        {"job", 2, "Carry", "Carry"},
        {"v2", {1, -2}, "1 -2", nullptr},
        {"v3", {1, 2.5, -3}, "1 2.5 -3", nullptr},
        {"v4", {0, 0.25, 0.5, 1}, "0 0.25 0.5 1", nullptr},
        {"v4", "#FF0000FF", "1 0 0 1", {1, 0, 0, 1}},
        {"turn", {0, 90, 0}, "0 90 0", nullptr},
        {"turn", {30, 45, 10}, "30 45 10", nullptr},
        {"turn", {0, 0.7071068, 0, 0.7071068}, "0 90 0", {0, 90, 0}},
        {"tint", {1, 0.5, 0, 1}, "1 0.5 0 1", nullptr},
        {"tint", "#00FF00", "0 1 0 1", {0, 1, 0, 1}},
        {"extra", {{"a", 1}}, "{\"a\":1}", nullptr},
        {"target", "/Target", "/Target", nullptr},
        {"target", nullptr, "none", nullptr},
        {"point", "/Target/Child", "/Target/Child", nullptr},
        {"point", "/Target/#0", "/Target/Child", "/Target/Child"},
        {"other", "/Holder", "/Holder", nullptr},
        {"numbers", {1, 2, 3}, "1,2,3", nullptr},
        {"numbers", json::array(), "", nullptr},
        {"weights", {0.5, 1, 2}, "0.5,1,2", nullptr},
        {"items", {"/Target", nullptr, "/Target/Child"}, "/Target,none,/Target/Child", nullptr},
        {"flags", {true, false, true}, "1,0,1", nullptr},
        {"lbehaviours",
         {{"actionCount", 2}, {"m_TalkButton", "/Target"}, {"dialogs", {{{"iterator", 1}, {"line", "hi"}, {"steps", {4}}}}}},
         R"({"actionCount":2,"dialogs":[{"iterator":1,"line":"hi","steps":[4]}],"m_TalkButton":"/Target"})",
         nullptr},
        {"doubled", 6, "6", nullptr},
        {"named", {{"iterator", 3}, {"speaker", "Tina"}}, R"({"iterator":3,"speaker":"Tina"})", nullptr},
    };
    // This object is written only from text, so a correct value in it cannot be left over from the
    // JSON write to the other Pointer.
    Pointer& fresh = world.Create("Fresh").AddComponent<Pointer>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.file.dump());
        // A null target has null in both columns, so the expected value is null whichever one is
        // taken.
        const json expected = c.canonical.is_null() ? c.file : c.canonical;
        ReadContext ctx;
        const Status read = registry.SetJson(*pointer, *type, c.field, c.file, ctx);
        // Stops at the first failed write, since the checks below would only compare an older
        // value.
        ASSERT_TRUE(read) << read.error;
        EXPECT_EQ(Get(c.field), c.text);
        EXPECT_EQ(*registry.GetJson(*pointer, *type, c.field), expected);

        // Feeds the printed text back in, which proves that what the console shows can also be
        // typed.
        const Status typed = registry.SetText(fresh, *type, c.field, c.text);
        ASSERT_TRUE(typed) << typed.error;
        EXPECT_EQ(*registry.GetJson(fresh, *type, c.field), expected);
    }
}

TEST_F(FieldsTest, WrongValuesAreRefusedWithTheReasonAndWhereInTheValue) {
    struct Case {
        const char* field;
        json file;
        // The path reported for the problem. For a nested value it goes down to the part at fault,
        // such as items.1 for the second item of a list.
        const char* where;
        const char* message;
    };
    // The number cases differ in kind: 2.5 is not whole, while 3e10 is whole but above the largest
    // int, 2147483647. An unsigned field likewise refuses -1 and does not wrap it.
    const Case cases[] = {
        {"count", "abc", "count", "expected a whole number, got the string \"abc\""},
        {"count", 2.5, "count", "expected a whole number"},
        {"count", 3e10, "count", "out of the range of an int"},
        {"mask", -1, "mask", "-1 is out of the range of a unsigned int"},
        {"isUpdated", 3, "isUpdated", "expected true or false"},
        {"speed", "fast", "speed", "expected a number, got the string \"fast\""},
        {"label", 5, "label", "expected a string"},
        {"job", "Fly", "job", "\"Fly\" is not a value of Managers::Job (Sit, Walk, Carry)"},
        {"v3", {1, 2}, "v3", "expected a list of 3 numbers"},
        {"turn", {0, 0, 0, 0}, "turn", "length zero"},
        {"tint", "#GG0000", "tint", "expected [r, g, b, a]"},
        {"target", 5, "target", "expected an object path or null"},
        {"target", "/Nope", "target", "no object at path \"/Nope\""},
        {"other", "/Target", "other", "object /Target has no Managers::Pointer"},
        {"items", {"/Target", "/Missing"}, "items.1", "no object at path \"/Missing\""},
        {"weights", {1, 2}, "weights", "expected 3 items, got 2"},
        {"numbers", {1, "x"}, "numbers.1", "expected a whole number"},
        {"lbehaviours", {{"zzz", 1}}, "lbehaviours.zzz", "Managers::Behaviours has no field \"zzz\""},
        {"lbehaviours", {{"dialogs", {{{"iterator", "no"}}}}}, "lbehaviours.dialogs.0.iterator", "expected a whole number"},
        {"nope", 1, "nope", "no field \"nope\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.file.dump());
        ReadContext ctx;
        EXPECT_FALSE(registry.SetJson(*pointer, *type, c.field, c.file, ctx));
        // One bad part gives exactly one problem. The record or list around it must not add a
        // second report.
        ASSERT_EQ(ctx.problems.size(), 1u);
        EXPECT_EQ(ctx.problems[0].path, c.where);
        EXPECT_NE(ctx.problems[0].message.find(c.message), std::string::npos) << ctx.problems[0].message;
    }
    // Good items of a list with one bad item are kept; fields not touched keep their defaults.
    ReadContext ctx;
    // The bad item becomes none in its own slot and is not dropped, so /Target/Child keeps index
    // 2. The write as a whole still counts as failed, as the items case above shows.
    registry.SetJson(*pointer, *type, "items", {"/Target", "/Missing", "/Target/Child"}, ctx);
    EXPECT_EQ(Get("items"), "/Target,none,/Target/Child");
    EXPECT_EQ(Get("label"), "default");
}

// A value a field kind cannot hold is reported, and the field keeps what it had: never infinity for 1e39,
// never a job kind that does not exist.
TEST_F(FieldsTest, ValuesOutOfAKindsRangeAreReportedAndLeaveTheFieldAsItWas) {
    struct Case {
        const char* field;
        json file;          // as a scene file gives it
        const char* text;   // as the console gives it (null: none)
        const char* message;
    };
    // The limits are tested from close by and from far off: the largest float is about 3.4e38, so
    // 3.5e38 is just too big. 18446744073709551615 is 2^64-1, which a plain cast to a signed type
    // would turn into -1, and 4294967296 is 2^32, which would be cut to 0 in a 32-bit int.
    const Case cases[] = {
        {"v3", {0, 1e39, 0}, "0 1e39 0", "1e+39 is out of the range of a float"},
        {"v2", {-1e39, 0}, nullptr, "out of the range of a float"},
        {"v4", {0, 0, 0, 3.5e38}, nullptr, "out of the range of a float"},
        {"turn", {1e39, 0, 0}, "1e39 0 0", "out of the range of a float"},
        {"turn", {0, 0, 1e39, 1}, nullptr, "out of the range of a float"},
        {"tint", {1, 1e300, 0, 1}, nullptr, "out of the range of a float"},
        {"speed", 1e39, "1e39", "out of the range of a float"},
        {"job", 99, "99", "99 is not a value of Managers::Job (Sit, Walk, Carry)"},
        {"job", -1, "-1", "-1 is not a value of Managers::Job"},
        {"job", 18446744073709551615u, nullptr, "out of the range of Managers::Job"},
        {"count", 4294967296u, "4294967296", "out of the range of an int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.file.dump());
        // The snapshot takes in the whole field, so one bad component must leave the other
        // components of a vector unchanged too.
        const json before = *registry.GetJson(*pointer, *type, c.field);
        ReadContext ctx;
        EXPECT_FALSE(registry.SetJson(*pointer, *type, c.field, c.file, ctx));
        ASSERT_EQ(ctx.problems.size(), 1u);
        EXPECT_NE(ctx.problems[0].message.find(c.message), std::string::npos) << ctx.problems[0].message;
        EXPECT_EQ(*registry.GetJson(*pointer, *type, c.field), before);
        // The console has to refuse the same value and leave the field alone as well. Rows without
        // text skip this half.
        if (c.text) {
            const std::string answer = Set(c.field, c.text);
            EXPECT_TRUE(answer.starts_with("error: ")) << answer;
            EXPECT_EQ(*registry.GetJson(*pointer, *type, c.field), before);
        }
    }

    // Bit flags take any combination of their named values, and nothing else.
    const ValueType& flags = ValueTypeOf<RigidbodyConstraints>();
    RigidbodyConstraints value = RigidbodyConstraints::None;
    ReadContext ctx;
    EXPECT_TRUE(flags.FromJson(&value, 2 | 32, ctx));
    EXPECT_EQ(value, RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotationY);
    // Starting the refusals from FreezeAll means that a refused write which cleared or replaced
    // the value would be noticed.
    EXPECT_TRUE(flags.FromText(&value, "FreezeAll", ctx));
    // A single unnamed bit is enough for a refusal: 129 is 128 + 1, and -2 in two's complement has
    // every bit set except the lowest.
    for (const int bad : {1, 128, 129, -2}) {
        SCOPED_TRACE(bad);
        // Refusals get their own context, so that ctx collects only from the accepted writes and
        // can be checked for being empty at the end.
        ReadContext refused;
        EXPECT_FALSE(flags.FromJson(&value, bad, refused));
        EXPECT_EQ(value, RigidbodyConstraints::FreezeAll);
    }
    EXPECT_TRUE(ctx.problems.empty());
}

TEST_F(FieldsTest, DottedPathsReachIntoRecordsAndLists) {
    // Keys left out of the JSON keep their defaults: actionCount reads 0 below, and the first
    // dialog has no steps.
    EXPECT_EQ(Set("lbehaviours", R"({"dialogs":[{"iterator":1},{"iterator":2,"steps":[7,8]}]})"), "ok");
    EXPECT_EQ(Get("lbehaviours.actionCount"), "0");
    EXPECT_EQ(Set("lbehaviours.actionCount", "5"), "ok");
    EXPECT_EQ(pointer->lbehaviours.actionCount, 5);
    EXPECT_EQ(Get("lbehaviours.dialogs.1.iterator"), "2");
    EXPECT_EQ(Set("lbehaviours.dialogs.0.iterator", "9"), "ok");
    EXPECT_EQ(pointer->lbehaviours.dialogs[0].iterator, 9);
    // Read from left to right: the record lbehaviours, its list dialogs, the second dialog, that
    // dialog's list steps, and the second step, which is 8.
    EXPECT_EQ(Get("lbehaviours.dialogs.1.steps.1"), "8");
    EXPECT_EQ(Set("lbehaviours.m_TalkButton", "/Target/Child"), "ok");
    EXPECT_EQ(Get("lbehaviours.m_TalkButton"), "/Target/Child");
    EXPECT_EQ(Set("lbehaviours.m_TalkButton", "none"), "ok");
    EXPECT_EQ(Get("lbehaviours.m_TalkButton"), "none");
    EXPECT_EQ(Set("flags", "1,0"), "ok");
    EXPECT_EQ(Set("flags.1", "true"), "ok");
    EXPECT_EQ(Get("flags"), "1,1");
    // A list can be typed with plain commas or as JSON in brackets.
    EXPECT_EQ(Set("numbers", "[4, 5, 6]"), "ok");
    EXPECT_EQ(Get("numbers.2"), "6");

    // Errors repeat the full path from the component type down. Indexes start at 0, so 2 is one
    // past the end of two items.
    EXPECT_EQ(Get("lbehaviours.dialogs.2.iterator"),
              "error: Managers::Pointer.lbehaviours.dialogs.2.iterator: index 2 is out of range (the list has 2 items)");
    EXPECT_EQ(Get("lbehaviours.dialogs.x"),
              "error: Managers::Pointer.lbehaviours.dialogs.x: \"x\" is not an index into a list<Managers::Dialog>");
    EXPECT_EQ(Get("speed.x"), "error: Managers::Pointer.speed.x: a float has no part \"x\"");
    EXPECT_EQ(Get("lbehaviours.nothing"), "error: Managers::Pointer.lbehaviours.nothing: no field \"nothing\"");
    EXPECT_EQ(Set("count", "seven"), "error: Managers::Pointer.count: expected a whole number, got \"seven\"");
    EXPECT_EQ(Set("weights", "1,2"), "error: Managers::Pointer.weights: expected 3 items, got 2");
    EXPECT_EQ(Set("target", "/Nope"), "error: Managers::Pointer.target: no object at path \"/Nope\"");
    // A leading bracket commits the text to being JSON. The broken list is refused and not split
    // at its commas.
    EXPECT_EQ(Set("numbers", "[1,"), "error: Managers::Pointer.numbers: \"[1,\" is not a JSON list");
}

TEST_F(FieldsTest, BehaviourEnabledAndGetterSetterFieldsGoThroughTheirFunctions) {
    // Pointer::describe does not list enabled, yet it can be used like the fields that are listed.
    EXPECT_EQ(Get("enabled"), "1");
    EXPECT_EQ(Set("enabled", "0"), "ok");
    EXPECT_FALSE(pointer->enabled());
    EXPECT_EQ(Set("enabled", "maybe"), "error: Managers::Pointer.enabled: expected 0, 1, true or false, got \"maybe\"");
    EXPECT_FALSE(pointer->enabled());

    // setHidden(8) stores 4 in count, and hidden() gives 4 * 2 = 8 back.
    EXPECT_EQ(Set("doubled", "8"), "ok");
    EXPECT_EQ(pointer->count, 4);
    EXPECT_EQ(Get("doubled"), "8");

    // The derived type keeps its base's fields and operations and adds its own.
    auto& fancy = world.Create("Fancy").AddComponent<Managers::FancyPointer>();
    const TypeInfo* fancyType = registry.Find("FancyPointer");
    ASSERT_NE(fancyType, nullptr);
    EXPECT_TRUE(registry.SetText(fancy, *fancyType, "extraLevel", "3"));
    EXPECT_TRUE(registry.SetText(fancy, *fancyType, "speed", "4"));
    // LoadLevel is a member function of Pointer, called here on a FancyPointer through the derived
    // type's entry.
    EXPECT_TRUE(registry.Call(fancy, *fancyType, "LoadLevel", "2"));
    EXPECT_EQ(fancy.extraLevel, 3);
    EXPECT_EQ(fancy.speed, 4);
    EXPECT_EQ(fancy.level, 2);
    // A FancyPointer is also a Pointer, and both are registered, but the entry found must be the
    // derived one.
    EXPECT_EQ(registry.FindFor(fancy), fancyType);

    // Transform fields work on the object's own transform.
    EXPECT_TRUE(registry.SetText(*child, "Transform", "localPosition", "1 2 3"));
    EXPECT_EQ(*registry.GetText(*child, "engine::Transform", "position"), "1 2 3");
    EXPECT_FALSE(registry.SetText(*child, "Transform", "childCount", "3"));
}

TEST_F(FieldsTest, OperationsRunWithTheirArgumentAndReportMisuse) {
    EXPECT_TRUE(registry.Call(*pointer, *type, "PauseMenu"));
    EXPECT_TRUE(registry.Call(*pointer, *type, "LoadLevel", "3"));
    EXPECT_TRUE(registry.Call(*pointer, *type, "Say", "hello there"));
    // Runs after LoadLevel with 3, so the 7 checked below shows that the JSON argument arrived.
    EXPECT_TRUE(registry.CallJson(*pointer, *type, "LoadLevel", 7));
    EXPECT_EQ(pointer->pauses, 1);
    EXPECT_EQ(pointer->level, 7);
    EXPECT_EQ(pointer->said, "hello there");

    struct Case {
        const char* op;
        // std::nullopt stands for a call without an argument, which is an error for LoadLevel and
        // required for PauseMenu.
        std::optional<std::string_view> arg;
        const char* error;
    };
    const Case cases[] = {
        {"Fly", std::nullopt, "Managers::Pointer has no operation \"Fly\""},
        {"LoadLevel", std::nullopt, "Managers::Pointer.LoadLevel takes a int argument"},
        {"PauseMenu", "1", "Managers::Pointer.PauseMenu takes no argument"},
        {"LoadLevel", "three", "Managers::Pointer.LoadLevel: bad argument: expected a whole number, got \"three\""},
        {"Explode", std::nullopt, "Managers::Pointer.Explode threw: boom"},
    };
    for (const Case& c : cases) {
        const Status s = registry.Call(*pointer, *type, c.op, c.arg);
        EXPECT_FALSE(s);
        EXPECT_EQ(s.error, c.error);
    }
    // The refused calls must not have run the operation: level and pauses still hold what the
    // successful calls left.
    EXPECT_EQ(pointer->level, 7);
    EXPECT_EQ(pointer->pauses, 1);
}

TEST(RecordTest, ARecordListingItsBasesFieldsWithoutNamingItselfIsLogged) {
    TestWorld world;
    // Asking for the value type is enough to have the record described and the mistake logged. The
    // result is not needed.
    ValueTypeOf<Managers::CarelessDialog>();
    EXPECT_TRUE(world.ErrorLogged("record Managers::CarelessDialog: the field \"iterator\" is declared on Managers::Dialog"));
}

TEST(TypeRegistryTest, TypesAreFoundWithOrWithoutTheirNamespace) {
    TestWorld world;
    TypeRegistry registry;
    registry.Register<Pointer>();
    EXPECT_EQ(registry.Find("Pointer"), registry.FindType<Pointer>());
    EXPECT_EQ(registry.Find("Managers::Pointer"), registry.FindType<Pointer>());
    // This is a tail of Managers::Pointer, but a short name has to begin right after a namespace
    // separator to match.
    EXPECT_EQ(registry.Find("agers::Pointer"), nullptr);

    registry.Register<Other::Pointer>();
    std::string error;
    // With two candidates the lookup returns null and names both, and does not pick the first.
    // Full names go on working.
    EXPECT_EQ(registry.Find("Pointer", &error), nullptr);
    EXPECT_EQ(error, "the component type \"Pointer\" is ambiguous (Managers::Pointer, Other::Pointer)");
    EXPECT_EQ(registry.Find("Other::Pointer"), registry.FindType<Other::Pointer>());
    EXPECT_EQ(registry.Find("Nope", &error), nullptr);
    EXPECT_EQ(error, "unknown component type \"Nope\"");
    EXPECT_EQ(registry.TypeNames(), (std::vector<std::string>{"Managers::Pointer", "Other::Pointer"}));

    // The same type again replaces its entry; another type under a taken name is refused.
    EXPECT_NE(registry.Register<Pointer>(), nullptr);
    // The argument replaces the type's own name, which lets a different type ask for a name
    // already in use.
    EXPECT_EQ(registry.Register<Managers::FancyPointer>("Other::Pointer"), nullptr);
    EXPECT_TRUE(world.ErrorLogged("\"Other::Pointer\" is taken"));

    GameObject& o = world.Create("O");
    o.AddComponent<Pointer>();
    const TypeInfo* found = nullptr;
    // On success found receives the entry of the component's type, for use in further registry
    // calls.
    EXPECT_TRUE(registry.FindComponent(o, "Managers::Pointer", &found, &error));
    EXPECT_EQ(found, registry.FindType<Pointer>());
    // The type is registered, so the name is known. The failure is that this object has no such
    // component, and the error names the object.
    EXPECT_FALSE(registry.FindComponent(o, "Other::Pointer", &found, &error));
    EXPECT_EQ(error, "/O has no Other::Pointer");
    EXPECT_FALSE(registry.GetText(o, "Other::Pointer", "enabled"));
}

namespace LevelState {
int CurrentLevel = 1;
bool cleared = false;
}  // namespace LevelState
// StaticFields is given the addresses of these variables, so they live at namespace scope and
// outlast the StaticFields object in the test.
std::vector<std::string> Names;
std::vector<Ref<GameObject>> ItemCollected;

TEST(StaticFieldsTest, ProcessWideValuesPrintAndParseLikeFields) {
    TestWorld world;
    world.Create("Cup");
    StaticFields statics;
    statics.Register("LevelState.CurrentLevel", &LevelState::CurrentLevel);
    // The registered name is independent of the variable's: "LevelState.level" reads and writes
    // cleared.
    statics.Register("LevelState.level", &LevelState::cleared);
    statics.Register("LevelObjectsController.Names", &Names);
    statics.Register("PlayerCollection.ItemCollected", &ItemCollected);
    // Assigned after registration, yet Get sees the new list, because the address was registered
    // and not a copy.
    Names = {"Tina", "Rose", "Petter"};

    EXPECT_EQ(*statics.Get("LevelState.CurrentLevel"), "1");
    EXPECT_TRUE(statics.Set("LevelState.CurrentLevel", "4"));
    EXPECT_EQ(LevelState::CurrentLevel, 4);
    EXPECT_EQ(*statics.Get("LevelObjectsController.Names"), "Tina,Rose,Petter");
    // The registered name itself contains a dot. What follows it, here 1, is a path into the
    // value, so this gives the second name.
    EXPECT_EQ(*statics.Get("LevelObjectsController.Names.1"), "Rose");
    EXPECT_TRUE(statics.Set("LevelObjectsController.Names", "Tina,Petter"));
    EXPECT_EQ(Names, (std::vector<std::string>{"Tina", "Petter"}));
    // The JSON form is needed when an item contains a comma. Typed as plain text, a,b would be two
    // names.
    EXPECT_TRUE(statics.Set("LevelObjectsController.Names", R"(["a,b", "c"])"));
    EXPECT_EQ(Names, (std::vector<std::string>{"a,b", "c"}));
    EXPECT_TRUE(statics.Set("LevelObjectsController.Names", ""));
    EXPECT_TRUE(Names.empty());
    EXPECT_TRUE(statics.Set("PlayerCollection.ItemCollected", "/Cup,none"));
    EXPECT_EQ(*statics.Get("PlayerCollection.ItemCollected"), "/Cup,none");
    EXPECT_TRUE(statics.Set("LevelState.level", "true"));
    EXPECT_TRUE(LevelState::cleared);

    EXPECT_EQ(statics.Get("LevelState.Nope").error, "unknown static field \"LevelState.Nope\"");
    EXPECT_EQ(statics.Set("LevelState.CurrentLevel", "x").error,
              "LevelState.CurrentLevel: expected a whole number, got \"x\"");
    // The failed Set above must leave the 4 that was stored earlier.
    EXPECT_EQ(LevelState::CurrentLevel, 4);
    EXPECT_EQ(statics.Get("LevelState.CurrentLevel.2").error, "LevelState.CurrentLevel.2: a int has no part \"2\"");
    // Names come back sorted and not in the order of registration. Capitals sort before small
    // letters, which puts CurrentLevel ahead of level.
    EXPECT_EQ(statics.Names(), (std::vector<std::string>{"LevelObjectsController.Names", "LevelState.CurrentLevel",
                                                         "LevelState.level", "PlayerCollection.ItemCollected"}));
}

}  // namespace
