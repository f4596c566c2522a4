/*
 * Builds the information lines from a source's format fields, stopping early where the later ones
 * would mean nothing, and turns the frame count into a duration.
 */
#include "FileInfoText.h"

#include <cstdio>

std::vector<std::string> FileInfoLines(const SourceFormat& format) {
  std::vector<std::string> lines = {"InputFile:", format.FileName};
  if (format.DataLength < 0) {
    lines.push_back(" this file clashed! ");
    return lines;
  }
  const char* channels = format.Channels == 1 ? "monaural" : format.Channels == 2 ? "stereo" : "unsupport";
  lines.push_back(std::string("Channels:") + channels);
  lines.push_back("SamplesPerSec:" + std::to_string(format.SamplesPerSec));
  if (format.FormatTag != 1) return lines;
  lines.push_back("BitsPerSample:" + std::to_string(format.BitsPerSample));
  // 16-bit stereo gives 4 bytes a frame. A depth under 8 bits or no channels gives 0, which the
  // next line must not divide by.
  const std::int64_t frameBytes = std::int64_t{format.BitsPerSample / 8} * format.Channels;
  const std::int64_t frames = frameBytes > 0 ? format.DataLength / frameBytes : 0;
  lines.push_back("SampleCount:" + std::to_string(frames));
  // Rounded to the nearest millisecond.
  const std::int64_t milliseconds =
      format.SamplesPerSec > 0 ? (frames * 2000 + format.SamplesPerSec) / (2 * std::int64_t{format.SamplesPerSec}) : 0;
  // 1000 frames at 44100 Hz last 22.68 ms and arrive here as 23; plain division would give 22.
  lines.push_back("     time:" + DurationText(milliseconds));
  return lines;
}

std::string DurationText(std::int64_t milliseconds) {
  // 90061001 ms leaves 3661001, shown as 1:01:01.001.
  const std::int64_t inDay = milliseconds % (24 * 3600 * 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d.%03d", int(inDay / 3600000), int(inDay / 60000 % 60),
                int(inDay / 1000 % 60), int(inDay % 1000));
  return text;
}
