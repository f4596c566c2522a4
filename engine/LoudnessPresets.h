// The common loudness goals by name, for the window's dialog and the
// command line's --loudness alike.
#pragma once

#include <array>
#include <string_view>

struct LoudnessPreset {
  const char* Name;
  double Integrated;       // LUFS
  double TruePeakCeiling;  // dBTP
};

// Podcast platforms, music streaming, and broadcast as EBU R128 asks.
inline constexpr std::array<LoudnessPreset, 3> kLoudnessPresets = {{
    {"podcast", -16, -1},
    {"streaming", -14, -1},
    {"broadcast", -23, -1},
}};

// The preset of that name; null for none.
inline const LoudnessPreset* FindLoudnessPreset(std::string_view name) {
  for (const LoudnessPreset& preset : kLoudnessPresets) {
    if (name == preset.Name) return &preset;
  }
  return nullptr;
}
