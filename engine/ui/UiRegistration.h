#pragma once

namespace engine {

class Console;
class Engine;
class TypeRegistry;

// Adds the input and UI systems to the engine when it has none yet (input first, so that
// every reader sees this frame's events).
void AddUiSystems(Engine& engine);

// The UI's component types for scene files and the console: Canvas, UiRect, Text, Image, RawImage,
// Button, InputField, and the touch-input kit's Joystick.
void RegisterUiTypes(TypeRegistry& registry);

// The console's commands for the UI and the devices:
//   press PATH            a tap on the button at PATH ("ok", or "error: not pressable (why)")
//   joystick X Y          holds the on-screen joystick at X Y until "joystick release"
//   joystick release      lets it go;  "joystick" alone answers its axes "x y"
//   key NAME [down|up]    a key held for one frame ("key back" is the device's back key), or held / let go
//   text PATH             the content of the UI text (or input field) at PATH
//   type PATH TEXT        sets the input field at PATH to TEXT and ends the edit
void RegisterUiConsoleCommands(Console& console);

}  // namespace engine
