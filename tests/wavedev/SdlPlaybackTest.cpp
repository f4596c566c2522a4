// Playback through SDL, with its "disk" driver standing in for a sound card:
// it writes what the card would play to a file, at the card's pace.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "EventPump.h"
#include "TMWaveOut.h"

namespace {

// The condition is never true, so this runs the event loop for the whole time and gives surplus
// notifications a chance to arrive.
void PumpFor(int milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// Each test gets its own capture file and a player that counts its data ends and switches itself
// off at each one. The environment is set before a test enables the player, because SDL reads the
// driver choice when its audio starts.
class SdlPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    capture_ = dir_.filePath("capture.raw");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(capture_));
    out_.OnDataEnd = [this](TMWaveOut& sender) {
      ++dataEnds_;
      sender.SetEnabled(false);
    };
  }

  std::vector<unsigned char> Captured() const {
    QFile file(capture_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
  }

  // Declared before the player so that it is destroyed after it: the folder outlives the playback
  // that writes into it.
  QTemporaryDir dir_;
  QString capture_;
  TMWaveOut out_;
  int dataEnds_ = 0;
};

struct DiskCase {
  int IoChannels;
  std::uint32_t Rate;
  std::uint16_t Bits;
  int Blocks;  // of 100 ms
  // GoogleTest finds this by argument lookup and uses it to describe the parameter in its
  // messages.
  friend void PrintTo(const DiskCase& c, std::ostream* os) {
    *os << c.IoChannels << " channels, " << c.Rate << " Hz, " << c.Bits << " bits";
  }
};

class SdlDiskPlaybackTest : public SdlPlaybackTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(SdlDiskPlaybackTest, PlaysEveryGivenBlockInOrderWithoutAGap) {
  const DiskCase& c = GetParam();
  // Never the silence value of the format, so a gap would show.
  const auto signalByte = [&](std::size_t i) -> unsigned char {
    // Gives 1 to 100, which never reaches the 8-bit silence value 0x80.
    if (c.Bits == 8) return static_cast<unsigned char>(1 + i % 100);
    // The first byte of a sample is 1 to 251 and the second 0 to 99, so no sample is zero. Bytes 0
    // to 3 are 1, 0, 38, 1. The pair repeats only after 251 * 100 = 25100 samples, so misplaced
    // data shows.
    return static_cast<unsigned char>(i % 2 == 0 ? 1 + (i / 2 * 37) % 251 : (i / 2) % 100);
  };
  const unsigned char silence = c.Bits == 8 ? 0x80 : 0x00;
  std::vector<unsigned char> given;
  int blocksGiven = 0;
  // Leaving uf untouched once c.Blocks blocks are filled is how the test says there is no more
  // data.
  out_.OnNewData = [&](TMWaveS&, std::int32_t, TMWaveHDR& block, bool& uf) {
    if (blocksGiven == c.Blocks) return;
    ++blocksGiven;
    auto* data = reinterpret_cast<unsigned char*>(block.Data());
    for (std::uint32_t i = 0; i < block.Header.BufferLength; ++i) {
      // The index runs on across blocks, so a swapped, lost or repeated block breaks the pattern.
      data[i] = signalByte(given.size());
      given.push_back(data[i]);
    }
    uf = true;
  };
  out_.AssignFormat(c.IoChannels, c.Rate, c.Bits);
  out_.SetBufSize1(static_cast<std::uint16_t>(out_.SamplesPerSec() / 10));
  // 600 ms queued, so a loaded test machine (the sanitizer run, parallel
  // builds) has 500 ms to answer each notification; most blocks still pass
  // through the refill path.
  out_.SetBlocks1(6);
  out_.SetEnabled(true);
  ASSERT_EQ(out_.OpenResult(), 0) << out_.DeviceHandle()->LastError();
  ASSERT_TRUE(PumpUntil([&] { return dataEnds_ > 0; }, 15000));
  // Keeps the loop running after the first data end, so that a second one would be counted.
  PumpFor(300);
  EXPECT_EQ(dataEnds_, 1);
  EXPECT_FALSE(out_.Enabled());
  ASSERT_EQ(blocksGiven, c.Blocks);

  const std::vector<unsigned char> captured = Captured();
  // The capture may begin with silence. The first given byte is 1 in both formats, so the first
  // byte that is not silence marks the start of the data.
  const auto start = std::find_if(captured.begin(), captured.end(), [&](unsigned char b) { return b != silence; });
  const std::size_t offset = static_cast<std::size_t>(start - captured.begin());
  const std::size_t frameBytes = (c.IoChannels == 2 ? 2u : 1u) * (c.Bits / 8u);
  // The lead-in must be whole frames, 4 bytes for 16-bit stereo, or samples and channels would be
  // shifted.
  EXPECT_EQ(offset % frameBytes, 0u);
  // Must hold before the comparison, since std::mismatch with three iterators does not check the
  // end of the second range.
  ASSERT_GE(captured.size(), offset + given.size());
  const auto mismatch = std::mismatch(given.begin(), given.end(), start);
  EXPECT_EQ(mismatch.first, given.end()) << "first difference at byte " << (mismatch.first - given.begin()) << " of "
                                         << given.size();
  EXPECT_TRUE(std::all_of(start + static_cast<std::ptrdiff_t>(given.size()), captured.end(),
                          [&](unsigned char b) { return b == silence; }));
}

INSTANTIATE_TEST_SUITE_P(Formats, SdlDiskPlaybackTest,
                         ::testing::Values(DiskCase{2, 44100, 16, 10}, DiskCase{1, 22050, 8, 10}));

TEST_F(SdlPlaybackTest, StopDuringPlaybackHandsBackEveryQueuedBlock) {
  int requests = 0;
  out_.OnNewData = [&](TMWaveS&, std::int32_t, TMWaveHDR& block, bool& uf) {
    ++requests;
    std::fill(block.Data(), block.DataEnd(), std::byte{0x11});
    uf = true;
  };
  out_.AssignFormat(2, 44100, 16);
  out_.SetBufSize1(4410);
  out_.SetEnabled(true);
  ASSERT_TRUE(out_.Enabled()) << out_.DeviceHandle()->LastError();
  // Stops only after several blocks have been requested, so playback is under way.
  ASSERT_TRUE(PumpUntil([&] { return requests >= 6; }, 5000));
  out_.SetEnabled(false);
  EXPECT_FALSE(out_.Enabled());
  const int requestsAtStop = requests;
  // The data end after a stop also comes through the event loop, so it has to be pumped for. The
  // extra 200 ms would reveal a second one or a further request for data.
  ASSERT_TRUE(PumpUntil([&] { return dataEnds_ > 0; }, 3000));
  PumpFor(200);
  EXPECT_EQ(out_.QueuedCount(), 0);
  EXPECT_EQ(dataEnds_, 1);
  EXPECT_EQ(requests, requestsAtStop);
}

TEST_F(SdlPlaybackTest, MissingSoundSystemIsAnOpenFailureCodeNotAnError) {
  // Replaces the driver name from SetUp before the device is first opened; the next SetUp puts
  // "disk" back.
  qputenv("SDL_AUDIODRIVER", "no-such-sound-system");
  bool asked = false;
  out_.OnNewData = [&](TMWaveS&, std::int32_t, TMWaveHDR&, bool&) { asked = true; };
  EXPECT_NO_THROW(out_.SetEnabled(true));
  EXPECT_FALSE(out_.Enabled());
  EXPECT_EQ(out_.OpenResult(), kWaveNoDriver);
  EXPECT_FALSE(out_.DeviceHandle()->LastError().empty());
  EXPECT_FALSE(asked);
  EXPECT_EQ(dataEnds_, 0);
}

TEST_F(SdlPlaybackTest, UnknownDeviceNumberIsAnOpenFailureCode) {
  // Here the driver itself is valid, so the result must be the device number's own code, not
  // kWaveNoDriver.
  out_.SetDeviceID(7);
  out_.SetEnabled(true);
  EXPECT_FALSE(out_.Enabled());
  EXPECT_EQ(out_.OpenResult(), kWaveBadDeviceId);
}

}  // namespace
