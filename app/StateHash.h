#pragma once
#include <cstdint>
#include <string>

namespace engine {
class Engine;
class SettingsStore;
}  // namespace engine

namespace app {

// A fingerprint of the game's state, printed every 60 frames by --record and --replay so that two runs can
// be compared line by line. It covers, in this order:
//   - the frame count, the game time and the unscaled time (to the microsecond) and the time scale;
//   - every object of every loaded scene (the active one, then the one that survives loads), depth first in
//     hierarchy order: its name, its active flag, its local position, rotation and scale, each component
//     rounded to 1/1024 so that the last bits of a float do not decide;
//   - every key of the settings store in byte order, with its integer and its text value.
// It does not cover the components' own fields, sequences in flight, physics bodies' velocities, sound or
// the picture: a difference there shows up in the hash once it moves an object or writes a setting.
// The hash is 64-bit FNV-1a over a fixed little-endian encoding, the same on every run and machine.
std::uint64_t HashGameState(engine::Engine& engine, const engine::SettingsStore& store);

// "hash FRAME HHHHHHHHHHHHHHHH": the line both modes print.
std::string HashLine(std::int64_t frame, std::uint64_t hash);

}  // namespace app
