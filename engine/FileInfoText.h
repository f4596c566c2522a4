// The file information text the window shows for an opened source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SourceFormat {
  std::string FileName;     // without its folder
  std::int64_t DataLength;  // bytes of sample data; negative for a damaged file
  int Channels;
  int SamplesPerSec;
  int FormatTag;  // 1 for PCM
  int BitsPerSample;
};

// One entry per line of the text (the window ends each with CR LF). A
// non-PCM source gets no depth, count or duration lines.
std::vector<std::string> FileInfoLines(const SourceFormat& format);

// Milliseconds as h:nn:ss.zzz, whole days dropped.
std::string DurationText(std::int64_t milliseconds);
