// The table of sound file types is what the desktop offers the program for
// and what the Open dialog lists: every type in it must be one the
// program opens, and shared-mime-info must name files of that kind by the
// table's types.
#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <algorithm>
#include <map>
#include <string>

#include "Engine.h"
#include "SoundFileTypes.h"

namespace {

// A file of each kind in the table, with the extension shared-mime-info
// knows it by.
const std::map<std::string_view, std::vector<std::string>> kSamples = {
    {"WAV", {"sine24_48k_mono.wav", "float_overs_stereo.wav"}},
    {"MP3", {"tone44k_stereo.mp3", "tone22k_mono.mp3"}},
    {"FLAC", {"tone44k_stereo.flac"}},
    {"Ogg Vorbis", {"tone44k_stereo.ogg"}},
    {"Opus", {"tone48k_stereo.opus"}},
    {"AIFF", {"tone44k_stereo.aiff", "tone44k_stereo.aifc"}},
};

bool Lists(const SoundFileType& type, const QString& mimeType) {
  return std::any_of(type.MimeTypes.begin(), type.MimeTypes.end(),
                     [&](std::string_view listed) { return !listed.empty() && mimeType == listed.data(); });
}

TEST(SoundFileTypesTest, EveryTypeOpensAndIsNamedByTheTypesItLists) {
  const QMimeDatabase mime;
  for (const SoundFileType& type : SoundFileTypes) {
    SCOPED_TRACE(std::string(type.Name));
    const auto samples = kSamples.find(type.Name);
    ASSERT_NE(samples, kSamples.end()) << "no sample file of this kind";
    for (const std::string& name : samples->second) {
      const std::string path = std::string(RUVOWF_TEST_DATA) + "/" + name;
      Engine engine;
      EXPECT_EQ(engine.Open(path).Status, Engine::Opened::Ready) << name;
      const QMimeType found = mime.mimeTypeForFile(QString::fromStdString(path));
      EXPECT_TRUE(Lists(type, found.name())) << name << " is " << found.name().toStdString();
    }
  }
}

TEST(SoundFileTypesTest, EveryPatternIsAFileNameOfTheTypesItsKindLists) {
  const QMimeDatabase mime;
  for (const SoundFileType& type : SoundFileTypes) {
    for (const std::string_view pattern : type.Patterns) {
      if (pattern.empty()) continue;
      const QString name = QStringLiteral("x") +
                           QString::fromLatin1(pattern.substr(1).data(), static_cast<qsizetype>(pattern.size() - 1));
      const QList<QMimeType> types = mime.mimeTypesForFileName(name.toLower());
      EXPECT_TRUE(std::any_of(types.begin(), types.end(), [&](const QMimeType& t) { return Lists(type, t.name()); }))
          << pattern;
    }
  }
}

TEST(SoundFileTypesTest, EveryListedTypeIsKnownToTheDesktop) {
  const QMimeDatabase mime;
  ForEachSoundMimeType([&](std::string_view name) {
    const QMimeType type = mime.mimeTypeForName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    EXPECT_TRUE(type.isValid()) << name;
  });
}

TEST(SoundFileTypesTest, TheOpenDialogListsEveryPatternOnce) {
  EXPECT_EQ(SoundFilePatterns(";"), "*.wav;*.MP3;*.flac;*.ogg;*.oga;*.opus;*.aif;*.aiff;*.aifc");
}

}  // namespace
