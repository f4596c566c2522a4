// Fills the package's desktop entry and software-centre description with
// the MIME types of every sound file the program opens, from the table the
// program itself uses, so the two cannot drift apart.
//
//   write_package_files TEMPLATE OUTPUT VERSION
//
// "@MIME_TYPES@" becomes the desktop entry's list ("audio/x-wav;...;"),
// "@MEDIA_TYPES@" one <mediatype> line per type, "@VERSION@" the version.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "SoundFileTypes.h"

namespace {

void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    text.replace(at, placeholder.size(), value);
    at += value.size();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: write_package_files TEMPLATE OUTPUT VERSION\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  if (!in) {
    std::cerr << argv[1] << ": can not be read\n";
    return 1;
  }
  std::string text = read.str();
  std::string mimeTypes;
  std::string mediaTypes;
  ForEachSoundMimeType([&](std::string_view type) {
    mimeTypes.append(type).append(";");
    if (!mediaTypes.empty()) mediaTypes += '\n';
    mediaTypes.append("    <mediatype>").append(type).append("</mediatype>");
  });
  ReplaceAll(text, "@MIME_TYPES@", mimeTypes);
  ReplaceAll(text, "@MEDIA_TYPES@", mediaTypes);
  ReplaceAll(text, "@VERSION@", argv[3]);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": can not be written\n";
    return 1;
  }
  return 0;
}
