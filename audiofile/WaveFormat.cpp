/*
 * Builds PCM formats and moves wave formats in and out of a byte record, low byte first whatever
 * the machine's own order. Longs are made of two words, and Format and SetFormat use the same
 * offsets, so a change to one needs the other.
 */
#include "WaveFormat.h"

WaveFormat PcmFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample) {
  WaveFormat f;
  f.FormatTag = kFormatPcm;
  f.Channels = channels;
  f.SamplesPerSec = samplesPerSec;
  f.BitsPerSample = bitsPerSample;
  // 16 bits and 2 channels give 4 bytes, and at 44100 Hz 176400 bytes per second.
  f.BlockAlign = static_cast<std::uint16_t>(bitsPerSample / 8 * channels);
  f.AvgBytesPerSec = f.BlockAlign * samplesPerSec;
  return f;
}

std::uint16_t FormatRecord::Word(std::size_t offset) const {
  // Bytes 44 AC (hex) read as 0xAC44, which is 44100. The offset is not checked and must leave
  // room for two bytes.
  return static_cast<std::uint16_t>(Bytes[offset] | Bytes[offset + 1] << 8);
}

std::uint32_t FormatRecord::Long(std::size_t offset) const {
  return static_cast<std::uint32_t>(Word(offset)) | static_cast<std::uint32_t>(Word(offset + 2)) << 16;
}

void FormatRecord::SetWord(std::size_t offset, std::uint16_t value) {
  Bytes[offset] = static_cast<std::uint8_t>(value);
  Bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void FormatRecord::SetLong(std::size_t offset, std::uint32_t value) {
  SetWord(offset, static_cast<std::uint16_t>(value));
  SetWord(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

WaveFormat FormatRecord::Format() const { return {Word(0), Word(2), Long(4), Long(8), Word(12), Word(14), Word(16)}; }

// Bytes from 18 on keep what they held.
void FormatRecord::SetFormat(const WaveFormat& f) {
  SetWord(0, f.FormatTag);
  SetWord(2, f.Channels);
  SetLong(4, f.SamplesPerSec);
  SetLong(8, f.AvgBytesPerSec);
  SetWord(12, f.BlockAlign);
  SetWord(14, f.BitsPerSample);
  SetWord(16, f.ExtraSize);
}

std::uint16_t FormatRecord::EffectiveTag() const {
  // An extensible record carries its real format in the first two bytes of
  // the sub-format identifier, 24 bytes into the record.
  if (Word(0) == kFormatExtensible && Word(16) >= 22) return Word(24);
  // An extensible record with fewer than 22 extra bytes also ends here and returns 0xFFFE.
  return Word(0);
}
