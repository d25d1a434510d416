#pragma once

namespace engine {

// Marks the GL driver libraries loaded so far as never to be unloaded. Drivers keep small
// allocations for the life of the process; once SDL or EGL unloads them, those look like leaks
// from an unknown module to the leak checker, and drivers are not safe to load twice anyway.
void KeepGlDriversLoaded();

}  // namespace engine
