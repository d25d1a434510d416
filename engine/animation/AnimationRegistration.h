#pragma once

namespace engine {

class Console;
class TypeRegistry;

// The Animator component.
void RegisterAnimationTypes(TypeRegistry& registry);

// Console fields of an Animator beyond its registered ones:
//   get PATH Animator state        the base layer's current state ("none" when it has none)
//   get PATH Animator PARAMETER    a parameter's value (bools and triggers 0 / 1)
//   set PATH Animator PARAMETER V  sets it (a trigger: 1 fires it, 0 resets it)
void RegisterAnimationConsoleCommands(Console& console);

}  // namespace engine
