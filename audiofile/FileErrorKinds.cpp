/*
 * Turns an error kind into its text and exception through one constant table. A kind's numeric
 * value is its row index, which is checked at compile time. Raising by kind builds the step text,
 * joins it with the file name and any system text from errno, then throws the class the row names.
 */
#include "FileErrorKinds.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "FormatLimits.h"

namespace {

using enum FileErrorClass;
using enum FileErrorKind;

struct FileErrorRow {
  FileErrorKind Kind;
  FileErrorClass Raises;
  // Null in the rows that set TextOfValue, so that pointer has to be tested first.
  const char* Text;
  // Instead of Text, for a kind whose text names a value (a rate).
  std::string (*TextOfValue)(std::uint32_t value) = nullptr;
};

constexpr FileErrorRow kRows[] = {
    // A block transfer on a file that never opened, before any step.
    {NoStep, Write, ""},
    {HeaderNotOpen, Read, "ReadWaveHdr : noOpen"},
    {RiffNotFound, Read, "ReadWaveHdr:\"RIFF\" not found"},
    {WaveNotFound, Read, "ReadWaveHdr:\"WAVE\" not found"},
    {Ds64NotFound, Read, "ReadWaveHdr:\"ds64\" not found"},
    {FormatChunkNotFound, Read, "ReadWaveHdr:\"fmt \" not found"},
    {FormatNotReadable, Read, "ReadWaveHdr:Format un support"},
    {DataChunkNotFound, Read, "ReadWaveHdr:\"data\" errors"},
    {Stopped, Read, "was stopped"},
    {BlockReadNotSixteenBit, Write, " not 16bitSelect"},
    {BlockWriteNotSixteenBit, Write, " not Stereo16bitSelect"},
    {PropertyChangedWhileOpen, Filer, "can not change property "},
    {HeaderNotWritten, Write, "WriteWaveHdr: can not write"},
    {DataNotWritten, Write, "WriteWaveData: can not write"},
    {FormatNotConverted, Read, ""},
    {RateNotSupported, Read, nullptr, UnsupportedRateText},
    {ByteRateNotSupported, Read, nullptr, UnsupportedByteRateText},
    {NoMp3Frame, Read, "notMP3 "},
};

// The rows are looked up by the kind's value.
constexpr bool RowsFollowTheKinds() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].Kind) != i) return false;
  }
  // The loop proves the order; this catches rows missing at the end: NoMp3Frame is 17, so 18 rows
  // are needed.
  return static_cast<std::size_t>(NoMp3Frame) + 1 == std::size(kRows);
}
static_assert(RowsFollowTheKinds());

const FileErrorRow& RowOf(FileErrorKind kind) { return kRows[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string FileErrorText(FileErrorKind kind, std::uint32_t value) {
  const FileErrorRow& row = RowOf(kind);
  // For RateNotSupported and 800000 this gives "sample rate 800000 Hz not supported (1 to 768000
  // Hz)".
  return row.TextOfValue ? row.TextOfValue(value) : row.Text;
}

ErrorParts FileErrorMessage(const std::string& file, std::string step) {
  // A nonzero errno left by an earlier call would be reported too, so it must belong to this
  // failure or be 0.
  return {file, std::move(step), errno != 0 ? std::strerror(errno) : std::string()};
}

void RaiseFileError(const std::string& file, FileErrorKind kind, std::uint32_t value) {
  std::string text = FileErrorText(kind, value);
  RaiseFileError(RowOf(kind).Raises, FileErrorMessage(file, std::move(text)));
}

void RaiseFileError(FileErrorClass as, ErrorParts message) {
  if (as == Read) throw EReadError(std::move(message));
  if (as == Write) throw EWriteError(std::move(message));
  // Filer is what remains; a handler for EFilerError also catches the other two, which derive from
  // it.
  throw EFilerError(std::move(message));
}
