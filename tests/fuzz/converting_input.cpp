// The converting input on arbitrary bytes, as a file named .wav, .mp3 and
// with another extension: the header, then the conversion from the start
// to the end of the data.
#include <cstddef>
#include <cstdint>

#include "ConvertingInputBlocks.h"
#include "FileErrors.h"
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "TMacmMP3In.h"

namespace {

// A few seconds of sound; a source at a very low rate gives far more, and
// reading it all would only make each run slow.
constexpr int kMaxBlocks = 400;

void Convert(const std::string& path, std::size_t size) {
  TMacmMP3In input;
  input.SetFileName(path);
  try {
    if (!input.OpenSource()) return;
    // A decoded file's length counts its frames at their width, which a
    // compressed file holds in fewer bytes; any other data region lies in
    // the file.
    FUZZ_CHECK(input.DataLength() >= 0);
    FUZZ_CHECK(input.Kind() == TMacmMP3In::SourceKind::Decoded ||
               input.DataLength() <= static_cast<std::int64_t>(size));
    input.SourceFormatTag();
    input.SourceChannels();
    if (!input.Restart()) return;
    FUZZ_CHECK(input.DataPosition() == 0);
    ReadCheckedBlocks(input, kMaxBlocks);
  } catch (const EFilerError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFiles files;
  for (const char* name : {"input.wav", "input.mp3", "input.dat"}) Convert(files.Write(name, data, size), size);
  return 0;
}
