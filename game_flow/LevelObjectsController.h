#pragma once
#include <string>
#include <vector>

namespace Utility {

// The people still to be photographed in level three. Matched against the characters'
// object names; the level ends when it runs empty.
class LevelObjectsController {
public:
    static inline std::vector<std::string> Names;
};

}  // namespace Utility
