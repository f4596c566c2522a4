// The settings file's line list and the text escaping on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "SettingsList.h"
#include "TextUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string unescaped = UnescapeText(text);
  const std::string escaped = EscapeText(text);
  FUZZ_CHECK(UnescapeText(escaped) == text);
  for (const char c : escaped) {
    // Taken as a signed char, a byte from 0x80 up would be negative and fail the comparison with
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    // Quotes, commas, equals signs and control bytes, line ends among them, must not come through,
    // so an escaped value cannot break the name=value line that holds it.
    FUZZ_CHECK(byte >= 0x20 && c != '"' && c != '\'' && c != ',' && c != '=');
  }
  PercentEncode(unescaped);

  SettingsList list = SettingsList::FromText(text);
  // What is written reads back as the same lines.
  FUZZ_CHECK(SettingsList::FromText(list.ToText()).Lines() == list.Lines());
  if (!list.Lines().empty()) {
    const std::string& first = list.Lines().front();
    // Without an equals sign, find returns npos and the whole line becomes the name.
    const std::string name = first.substr(0, first.find('='));
    if (!name.empty() && name.find('=') == std::string::npos) {
      const std::string value = EscapeText(unescaped.substr(0, 16));
      list.Store(name, value);
      FUZZ_CHECK(list.Value(name) == value);
    }
  }
  return 0;
}
