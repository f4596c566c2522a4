#include "WaveHeaderReader.h"

#include <algorithm>
#include <cstring>
#include <optional>

void WaveHeaderReader::ReadForm() {
  source_.Begin(FileErrorKind::RiffNotFound);
  ChunkHeader riff;
  source_.ReadExactly(riff.bytes, sizeof riff.bytes);
  layout_.Large = riff.HasId("RF64");
  if (!riff.HasId("RIFF") && !layout_.Large) source_.Fail();

  source_.Begin(FileErrorKind::WaveNotFound);
  std::uint8_t form[4];
  source_.ReadExactly(form, sizeof form);
  if (std::memcmp(form, "WAVE", 4) != 0) source_.Fail();
  source_.ReadExactly(first_.bytes, sizeof first_.bytes);
  if (layout_.Large) ReadDs64();
}

void WaveHeaderReader::ReadDs64() {
  source_.Begin(FileErrorKind::Ds64NotFound);
  if (!first_.HasId("ds64") || first_.Size() < kDs64Minimum) source_.Fail();
  std::uint8_t body[kDs64Minimum];
  source_.ReadExactly(body, sizeof body);
  ds64_ = ParseDs64(body);
  // The rest of the chunk (its table) counts as a chunk of its own before
  // the format, of the same parity, which the walk to "fmt " skips; a
  // source that cannot seek back (a pipe) never has to.
  const std::uint32_t rest = first_.Size() - kDs64Minimum;
  for (int i = 0; i < 4; ++i) first_.bytes[4 + i] = static_cast<std::uint8_t>(rest >> (8 * i));
}

void WaveHeaderReader::ReadFormatChunk(std::span<std::uint8_t> format) {
  source_.Begin(FileErrorKind::FormatChunkNotFound);
  const std::optional<ChunkHeader> found = SkipToFormatChunk(source_, first_);
  if (!found || found->Size() < kFormatMinimum) source_.Fail();
  layout_.FormatSize = found->Size();
  layout_.FormatOffset = source_.Position();
  layout_.FormatBytesRead = std::min<std::size_t>(layout_.FormatSize, format.size());
  source_.ReadExactly(format.data(), layout_.FormatBytesRead);
}

void WaveHeaderReader::SkipRestOfFormat() {
  // A move by nothing is no move: a source that cannot seek (a pipe) would
  // fail it.
  const std::uint32_t rest = layout_.FormatSize - static_cast<std::uint32_t>(layout_.FormatBytesRead);
  if (rest != 0) source_.Move(rest);
}

void WaveHeaderReader::WalkToData() {
  source_.Begin(FileErrorKind::DataChunkNotFound);
  const ChunkHeader data = WalkToDataChunk(source_, layout_.FormatSize % 2 != 0);
  layout_.DataSize = layout_.Large && data.Size() == kSizeInDs64 ? ds64_.Data : data.Size();
  layout_.DataOffset = source_.Position();
}
