// The kinds of sound file the program opens: the MIME types a file manager
// knows them by and the name patterns the Open dialog lists. The desktop
// entries ("Open with"), the software-centre description and the Open
// dialog are all made from this one table, so what is offered and what
// opens cannot drift apart. The opening itself goes by the file's content:
// WAV directly, MPEG audio through the frame search, the rest through the
// converting input.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct SoundFileType {
  std::string_view Name;
  // The shared-mime-info name first, then the aliases other programs use;
  // unused places are empty.
  std::array<std::string_view, 3> MimeTypes;
  std::array<std::string_view, 3> Patterns;
};

inline constexpr std::array<SoundFileType, 6> SoundFileTypes = {{
    {"WAV", {"audio/x-wav", "audio/wav", "audio/vnd.wave"}, {"*.wav"}},
    {"MP3", {"audio/mpeg", "audio/mp3", "audio/x-mp3"}, {"*.MP3"}},
    {"FLAC", {"audio/flac", "audio/x-flac"}, {"*.flac"}},
    {"Ogg Vorbis", {"audio/x-vorbis+ogg", "audio/ogg", "audio/vorbis"}, {"*.ogg", "*.oga"}},
    {"Opus", {"audio/x-opus+ogg"}, {"*.opus"}},
    {"AIFF", {"audio/x-aiff", "audio/x-aifc"}, {"*.aif", "*.aiff", "*.aifc"}},
}};

// Every pattern of the table joined by `separator`, in the table's order.
inline std::string SoundFilePatterns(std::string_view separator) {
  std::string joined;
  for (const SoundFileType& type : SoundFileTypes) {
    for (const std::string_view pattern : type.Patterns) {
      if (pattern.empty()) continue;
      if (!joined.empty()) joined += separator;
      joined += pattern;
    }
  }
  return joined;
}

// Every MIME type of the table, in the table's order.
template <typename Visit>
void ForEachSoundMimeType(Visit visit) {
  for (const SoundFileType& type : SoundFileTypes) {
    for (const std::string_view mimeType : type.MimeTypes) {
      if (!mimeType.empty()) visit(mimeType);
    }
  }
}
