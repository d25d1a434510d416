#pragma once
#include <string>
#include <vector>

#include "engine/Fields.h"

// A set of lines authored in the editor, from which a roadside conversation is armed.
struct DialogCollection {
    std::vector<std::string> dialogs;

    static void describe(engine::Fields& f) { f.field("dialogs", &DialogCollection::dialogs); }
};
