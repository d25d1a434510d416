#include "engine/window/KeepDriversLoaded.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace engine {

namespace {
bool isGlDriver(const std::string& path) {
    for (const char* part : {"_dri.so", "libEGL", "libGLX", "libGL.so", "libOpenGL", "libgallium", "libglapi"})
        if (path.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

void KeepGlDriversLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && isGlDriver(info->dlpi_name))
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD only takes another reference to a library that is already there; it is never closed.
    for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace engine
