/*
 * Holds one known person as a name, an Animator and a knowledge state, with the field and enum
 * descriptions the engine needs.
 */
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/animation/Animator.h"

// A person the roadside conversations know of: a traffic pedestrian or one of the level's NPCs.
struct AIDialogTypes {
    enum class KNOWLEDGE : std::int32_t { KNOW = 0, NOTKNOW = 1 };

    std::string m_Name;
    engine::Ref<engine::Animator> m_Person;
    KNOWLEDGE m_Knowledge = KNOWLEDGE::NOTKNOW;

    // Has to be spelled out, because declaring the constructor below suppresses the implicit
    // default one.
    AIDialogTypes() = default;
    AIDialogTypes(std::string name, engine::Ref<engine::Animator> person, KNOWLEDGE knowledge)
        : m_Name(std::move(name)), m_Person(std::move(person)), m_Knowledge(knowledge) {}

    static void describe(engine::Fields& f);
};

// Placed ahead of describe(), so the names are declared before m_Knowledge is handed to the field
// description.
template <>
struct engine::EnumNames<AIDialogTypes::KNOWLEDGE> {
    static constexpr std::pair<AIDialogTypes::KNOWLEDGE, const char*> values[] = {
        {AIDialogTypes::KNOWLEDGE::KNOW, "KNOW"}, {AIDialogTypes::KNOWLEDGE::NOTKNOW, "NOTKNOW"}};
};

// Defined in a header, so it must be inline: otherwise two source files including it would each
// define it and linking would fail.
inline void AIDialogTypes::describe(engine::Fields& f) {
    f.field("m_Name", &AIDialogTypes::m_Name);
    f.field("m_Person", &AIDialogTypes::m_Person);
    f.field("m_Knowledge", &AIDialogTypes::m_Knowledge);
}
