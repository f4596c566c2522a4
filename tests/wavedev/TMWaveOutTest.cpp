/*
 * Drives TMWaveOut through whole playback runs on a scripted device: enabling asks the data
 * handler for each block, accepted blocks are written, and a returned block is refilled once its
 * notification is delivered. Nothing comes back by itself, so a test has to finish a block on the
 * device and then deliver the notification before it can see the effect. The fixture's handlers
 * record requests, ends and errors, and the tests compare these with the device's write log and
 * the component's ring counters. The cases cover normal refilling, stops and restarts, failing
 * devices, handlers that throw or stop playback, and taking over a source format.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "EventPump.h"
#include "ScriptedWaveDevice.h"
#include "TMWaveOut.h"

namespace {

// In the default stereo 16-bit format this makes a block of 16 * 2 * 2 = 64 bytes, or 32 samples.
constexpr std::uint16_t kFrames = 16;

// A playback component on a scripted device with a handler that fills each
// accepted block with a running count, so every block's content is unique.
class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest() {
    auto device = std::make_unique<ScriptedWaveDevice>();
    device_ = device.get();
    out_ = std::make_unique<TMWaveOut>(std::move(device));
    out_->SetBufSize1(kFrames);
    // Leaving uf false declines the block. The request is recorded before anything else, so
    // declined and throwing requests count in requested_ as well.
    out_->OnNewData = [this](TMWaveS& sender, std::int32_t siz, TMWaveHDR& block, bool& uf) {
      EXPECT_EQ(&sender, out_.get());
      EXPECT_EQ(siz, out_->BufSize1());
      EXPECT_FALSE(uf);
      requested_.push_back(&block);
      // The hook may throw or stop playback. A throw leaves uf false and the sample count
      // untouched; a stop frees the block, which is why Enabled is checked before its samples are
      // used.
      if (beforeAnswer_) beforeAnswer_(requested_.size());
      if (!out_->Enabled()) {
        uf = true;  // a careless handler that asks to play a block it has just freed
        return;
      }
      if (accepted_ >= acceptLimit_) return;
      ++accepted_;
      std::int16_t* samples = block.Samples16();
      // The count runs on across blocks: with 32 samples per block the first holds 1 to 32 and the
      // second starts at 33, so a stale or repeated block shows up in the log.
      for (std::uint32_t i = 0; i < block.Header.BufferLength / 2; ++i) samples[i] = static_cast<std::int16_t>(next_++);
      uf = true;
    };
    out_->OnDataEnd = [this](TMWaveOut& sender) {
      EXPECT_EQ(&sender, out_.get());
      ++dataEnds_;
      queuedAtDataEnd_ = sender.QueuedCount();
    };
    out_->ShowError = [this](const std::exception& error) { errors_.push_back(error.what()); };
  }

  void Deliver() { DeliverNotifications(out_->GetMessageWindow()); }

  // Hands back the oldest block and lets its notification be handled.
  void FinishAndDeliver() {
    ASSERT_TRUE(device_->FinishNext());
    Deliver();
  }

  std::vector<const WaveHeader*> WrittenHeaders() const {
    std::vector<const WaveHeader*> headers;
    for (const auto& written : device_->WriteLog()) headers.push_back(written.Header);
    return headers;
  }

  // Takes the addresses from the present ring, so it needs an enabled component: after a stop
  // Blocks returns null, and a restart creates other blocks.
  std::vector<const WaveHeader*> RingHeaders(std::initializer_list<int> indexes) const {
    std::vector<const WaveHeader*> headers;
    for (int i : indexes) headers.push_back(&out_->Blocks(i)->Header);
    return headers;
  }

  ScriptedWaveDevice* device_ = nullptr;
  std::unique_ptr<TMWaveOut> out_;
  std::vector<TMWaveHDR*> requested_;
  // Gets the number of the request under way, counted from 1. With four blocks, requests 1 to 4
  // prime the ring and request 5 is the first refill.
  std::function<void(std::size_t request)> beforeAnswer_;
  int acceptLimit_ = INT_MAX;
  int accepted_ = 0;
  int next_ = 1;
  int dataEnds_ = 0;
  // Starts at -1, a value no queue count has, so a test expecting 0 also proves that the end
  // handler ran.
  int queuedAtDataEnd_ = -1;
  std::vector<std::string> errors_;
};

// The sound system took the device away: a block that comes back asks for
// no more sound, and the handler hears of it.
TEST_F(PlaybackTest, ALostDeviceAsksForNoMoreAndSaysSo) {
  int lost = 0;
  out_->OnDeviceLost = [&](TMWaveOut& sender) {
    ++lost;
    sender.SetEnabled(false);
  };
  out_->SetEnabled(true);
  const std::size_t asked = requested_.size();
  FinishAndDeliver();
  EXPECT_EQ(requested_.size(), asked + 1) << "refilled while the device is there";
  device_->Gone = true;
  // This block was written before the device went away. Its return is still notified, but it leads
  // to OnDeviceLost instead of a request for data.
  FinishAndDeliver();
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(requested_.size(), asked + 1) << "nothing more asked of the handler";
  EXPECT_FALSE(out_->Enabled());
}

TEST_F(PlaybackTest, AnotherDeviceTakesOverFromTheNextStart) {
  auto other = std::make_unique<ScriptedWaveDevice>();
  ScriptedWaveDevice* second = other.get();
  out_->SetEnabled(true);
  // Replacing the device stops a running component and does not start it again. From here on
  // device_ must not be used, since its object belonged to the component.
  out_->SetDevice(std::move(other));
  EXPECT_FALSE(out_->Enabled());
  out_->SetEnabled(true);
  EXPECT_TRUE(second->IsOpen());
  EXPECT_GT(second->QueuedBlocks(), 0u);
  out_->SetEnabled(false);
  device_ = second;  // the first device is gone with the component's old one
}

TEST_F(PlaybackTest, EnablingOpensTheDeviceAndPrimesEveryBlockInRingOrder) {
  out_->SetEnabled(true);
  EXPECT_TRUE(out_->Enabled());
  EXPECT_TRUE(out_->Running());
  EXPECT_EQ(out_->OpenResult(), 0);
  EXPECT_EQ(device_->OpenedDeviceId(), WaveDevice::kDefaultDevice);
  EXPECT_EQ(device_->OpenedFormat().Channels, 2);
  EXPECT_EQ(device_->OpenedFormat().SamplesPerSec, 11025u);
  ASSERT_EQ(requested_.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(requested_[static_cast<std::size_t>(i)], out_->Blocks(i));
    EXPECT_EQ(out_->Blocks(i)->Owner(), out_.get());
  }
  EXPECT_EQ(WrittenHeaders(), RingHeaders({0, 1, 2, 3}));
  EXPECT_EQ(out_->QueuedCount(), 4);
  EXPECT_EQ(out_->DoneIndex(), 0);
  EXPECT_EQ(dataEnds_, 0);
}

TEST_F(PlaybackTest, EachReturnedBlockIsRefilledAndWrittenAgainSoTheRingStaysFull) {
  out_->SetEnabled(true);
  for (int n = 1; n <= 10; ++n) {
    // One block returns and the same block is written again, so the queue is back at 4 after each
    // round. DoneIndex names the block expected next and wraps: after the fourth return it is 4 %
    // 4 = 0.
    FinishAndDeliver();
    EXPECT_EQ(out_->QueuedCount(), 4) << n;
    EXPECT_EQ(out_->DoneIndex(), n % 4) << n;
  }
  // Four priming writes and ten refills make 14, which ends on block 1.
  EXPECT_EQ(WrittenHeaders(), RingHeaders({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
  // Every write carried the handler's samples of that moment, in order.
  int expected = 1;
  for (const auto& written : device_->WriteLog()) {
    ASSERT_EQ(written.Bytes.size(), 4u * kFrames);
    for (std::size_t i = 0; i < 2u * kFrames; ++i) {
      std::int16_t sample;
      // Copied out because the log holds plain bytes, which need not be aligned for a 16-bit read.
      std::memcpy(&sample, written.Bytes.data() + 2 * i, 2);
      ASSERT_EQ(sample, expected++);
    }
  }
  EXPECT_EQ(dataEnds_, 0);
}

// Each of the four blocks is offered even though the first was declined. With nothing queued no
// notification will ever come, so the end has to be reported from the enabling call itself.
TEST_F(PlaybackTest, HandlerDecliningAtOnceEndsPlaybackWithinTheEnablingCall) {
  acceptLimit_ = 0;
  out_->SetEnabled(true);
  EXPECT_EQ(dataEnds_, 1);
  EXPECT_EQ(requested_.size(), 4u);
  EXPECT_TRUE(device_->WriteLog().empty());
  EXPECT_EQ(out_->QueuedCount(), 0);
  EXPECT_TRUE(out_->Enabled());  // disabling is the end handler's business
  // A delivery with nothing pending must not report the end a second time.
  Deliver();
  EXPECT_EQ(dataEnds_, 1);
}

TEST_F(PlaybackTest, HandlerAcceptingTwoBlocksEndsOnceAfterTheSecondComesBack) {
  acceptLimit_ = 2;
  out_->SetEnabled(true);
  EXPECT_EQ(WrittenHeaders(), RingHeaders({0, 1}));
  EXPECT_EQ(out_->QueuedCount(), 2);
  FinishAndDeliver();
  EXPECT_EQ(dataEnds_, 0);
  EXPECT_EQ(out_->QueuedCount(), 1);
  // A handler that has declined is asked again whenever a block returns. Playback ends when the
  // queue count reaches 0, not at the first refusal.
  EXPECT_EQ(requested_.back(), out_->Blocks(0));  // asked again, declined
  FinishAndDeliver();
  EXPECT_EQ(dataEnds_, 1);
  EXPECT_EQ(queuedAtDataEnd_, 0);
  EXPECT_EQ(requested_.back(), out_->Blocks(1));
  EXPECT_EQ(device_->WriteLog().size(), 2u);
  EXPECT_FALSE(device_->FinishNext());
  Deliver();
  EXPECT_EQ(dataEnds_, 1);
}

// QueuedCount falls as notifications are handled, not as the device lets go of blocks. After the
// stop it therefore stays at 4 until the delivery, and the end is reported once, when it reaches
// 0.
TEST_F(PlaybackTest, StopWithFourBlocksQueuedIsImmediateAndTheLateNotificationsOnlyCount) {
  out_->SetEnabled(true);
  out_->SetEnabled(false);
  EXPECT_FALSE(out_->Enabled());
  EXPECT_FALSE(out_->Running());
  EXPECT_FALSE(device_->IsOpen());
  EXPECT_EQ(device_->ResetCalls(), 1);
  EXPECT_EQ(out_->OpenResult(), -1);
  EXPECT_EQ(out_->Blocks(0), nullptr);
  EXPECT_EQ(out_->QueuedCount(), 4);  // the reset's notifications are still on their way
  EXPECT_EQ(dataEnds_, 0);
  Deliver();
  EXPECT_EQ(out_->QueuedCount(), 0);
  EXPECT_EQ(dataEnds_, 1);
  EXPECT_EQ(queuedAtDataEnd_, 0);
  EXPECT_EQ(requested_.size(), 4u);  // no refill after the stop
}

TEST_F(PlaybackTest, LateNotificationsOfAnEarlierRunNeverReachTheNewBlocks) {
  out_->SetEnabled(true);
  out_->SetEnabled(false);
  out_->SetEnabled(true);  // before the old run's notifications are handled
  // Four blocks of the old run, whose notifications are pending, plus four of the new one.
  EXPECT_EQ(out_->QueuedCount(), 8);
  EXPECT_EQ(requested_.size(), 8u);
  // The old notifications bring the count from 8 to 4 but must not refill anything or move
  // DoneIndex, since the blocks they speak of are destroyed. No end is reported because the count
  // never reaches 0.
  Deliver();
  EXPECT_EQ(out_->QueuedCount(), 4);
  EXPECT_EQ(requested_.size(), 8u);
  EXPECT_EQ(out_->DoneIndex(), 0);
  EXPECT_EQ(dataEnds_, 0);
  FinishAndDeliver();
  EXPECT_EQ(requested_.back(), out_->Blocks(0));
  EXPECT_EQ(out_->DoneIndex(), 1);
  EXPECT_EQ(out_->QueuedCount(), 4);
}

TEST_F(PlaybackTest, EnablingTwiceDoesNothingAndDisablingTwiceIsHarmless) {
  out_->SetEnabled(true);
  out_->SetEnabled(true);
  EXPECT_EQ(device_->OpenCalls(), 1);
  EXPECT_EQ(requested_.size(), 4u);
  out_->SetEnabled(false);
  out_->SetEnabled(false);
  EXPECT_FALSE(out_->Enabled());
  EXPECT_EQ(device_->CloseCalls(), 1);
  Deliver();
  EXPECT_EQ(dataEnds_, 1);
}

TEST_F(PlaybackTest, DeviceThatCannotOpenLeavesTheComponentIdleWithItsCode) {
  device_->OpenFailure = kWaveNoDriver;
  out_->SetEnabled(true);
  EXPECT_FALSE(out_->Enabled());
  EXPECT_FALSE(out_->Running());
  // A failed open leaves the device's own code here, whereas a component that was stopped shows
  // -1.
  EXPECT_EQ(out_->OpenResult(), kWaveNoDriver);
  EXPECT_TRUE(requested_.empty());
  EXPECT_EQ(dataEnds_, 0);
  device_->OpenFailure = kWaveOk;  // the sound system came back
  out_->SetEnabled(true);
  EXPECT_TRUE(out_->Enabled());
  EXPECT_EQ(requested_.size(), 4u);
}

TEST_F(PlaybackTest, SettingAPropertyToItsCurrentNormalisedValueDoesNotRestart) {
  out_->SetEnabled(true);
  out_->SetSamplesPerSec(11030);  // normalises to the current 11025
  out_->SetBlocks1(4);
  // 20 bits become 16, which is already set, so the setter compares after normalising and not
  // before.
  out_->SetBitsPerSample(20);
  EXPECT_EQ(device_->OpenCalls(), 1);
  EXPECT_EQ(requested_.size(), 4u);
}

// Blocks is how many blocks the second run has to prime. Name becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct RestartCase {
  std::string Name;
  std::function<void(TMWaveS&)> Change;
  std::size_t Blocks;
  friend void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.Name; }
};

// Adds only the parameter interface, because TestWithParam would bring in a second Test base
// beside the one from PlaybackTest.
class PlaybackRestartTest : public PlaybackTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(PlaybackRestartTest, PropertyChangeWhileEnabledRestartsAndPrimesEveryBlockAgain) {
  out_->SetEnabled(true);
  GetParam().Change(*out_);
  EXPECT_TRUE(out_->Enabled());
  EXPECT_EQ(device_->ResetCalls(), 1);
  EXPECT_EQ(device_->CloseCalls(), 1);
  EXPECT_EQ(device_->OpenCalls(), 2);
  ASSERT_EQ(requested_.size(), 4 + GetParam().Blocks);
  // The first four entries belong to the run before the change, so the new ring starts at index 4.
  // With Blocks1 set to 6 the entries checked are 4 to 9.
  for (std::size_t i = 0; i < GetParam().Blocks; ++i) EXPECT_EQ(requested_[4 + i], out_->Blocks(static_cast<int>(i)));
  Deliver();  // the first run's four only count
  EXPECT_EQ(out_->QueuedCount(), GetParam().Blocks);
  EXPECT_EQ(dataEnds_, 0);
}

INSTANTIATE_TEST_SUITE_P(Properties, PlaybackRestartTest,
                         ::testing::Values(RestartCase{"Channnels", [](TMWaveS& s) { s.SetChannnels(mwMono); }, 4},
                                           RestartCase{"SamplesPerSec", [](TMWaveS& s) { s.SetSamplesPerSec(48000); },
                                                       4},
                                           RestartCase{"BitsPerSample", [](TMWaveS& s) { s.SetBitsPerSample(8); }, 4},
                                           RestartCase{"BufSize1", [](TMWaveS& s) { s.SetBufSize1(2 * kFrames); }, 4},
                                           RestartCase{"Blocks1", [](TMWaveS& s) { s.SetBlocks1(6); }, 6},
                                           RestartCase{"DeviceID", [](TMWaveS& s) { s.SetDeviceID(3); }, 4}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) { return info.param.Name; });

// Each of the three setters changes a value and so restarts playback; the device's record of its
// last open has to show all three changes together.
TEST_F(PlaybackTest, RestartOpensTheDeviceWithTheNewFormat) {
  out_->SetEnabled(true);
  out_->SetChannnels(mwMono);
  out_->SetSamplesPerSec(48000);
  out_->SetDeviceID(3);
  EXPECT_EQ(device_->OpenedFormat().Channels, 1);
  EXPECT_EQ(device_->OpenedFormat().SamplesPerSec, 44100u);
  EXPECT_EQ(device_->OpenedDeviceId(), 3u);
  // 16 frames of one 2-byte sample are 32 bytes, half the stereo size.
  EXPECT_EQ(out_->Blocks(0)->Header.BufferLength, 2u * kFrames);
}

// The count drops to 3 before the handler is asked, but DoneIndex moves on only after it has
// answered, so the throw leaves it at 0. The next return, of block 1, sets it to 2: the index
// follows the block that came back and is not simply raised by one.
TEST_F(PlaybackTest, HandlerErrorDuringANotificationIsShownAndTheRestOfItsHandlingSkipped) {
  beforeAnswer_ = [](std::size_t request) {
    if (request == 5) throw std::runtime_error("read error");
  };
  out_->SetEnabled(true);
  FinishAndDeliver();
  EXPECT_EQ(errors_, std::vector<std::string>{"read error"});
  EXPECT_EQ(device_->WriteLog().size(), 4u);  // the block was not written again
  EXPECT_EQ(out_->DoneIndex(), 0);
  EXPECT_EQ(out_->QueuedCount(), 3);
  EXPECT_TRUE(out_->Enabled());
  FinishAndDeliver();  // the next notification works normally
  EXPECT_EQ(requested_.back(), out_->Blocks(1));
  EXPECT_EQ(out_->DoneIndex(), 2);
}

// Priming runs inside SetEnabled, so the exception goes to the caller and not to ShowError. The
// third request throws, which leaves blocks 0 and 1 written and the component enabled.
TEST_F(PlaybackTest, HandlerErrorWhileEnablingReachesTheCallerAndKeepsTheBlocksQueuedSoFar) {
  beforeAnswer_ = [](std::size_t request) {
    if (request == 3) throw std::runtime_error("read error");
  };
  EXPECT_THROW(out_->SetEnabled(true), std::runtime_error);
  EXPECT_TRUE(out_->Enabled());
  EXPECT_EQ(out_->QueuedCount(), 2);
  EXPECT_EQ(WrittenHeaders(), RingHeaders({0, 1}));
}

// Block 0 returns and its rewrite is refused, so the count goes from 4 to 3 and block 0 leaves the
// rotation for good. DoneIndex still moves on to 1.
TEST_F(PlaybackTest, FailedRefillWriteIsNotCountedAndTheRingShrinks) {
  out_->SetEnabled(true);
  device_->WriteFailure = kWaveNoMemory;
  FinishAndDeliver();
  EXPECT_EQ(out_->QueuedCount(), 3);
  EXPECT_EQ(out_->DoneIndex(), 1);
  device_->WriteFailure = kWaveOk;
  FinishAndDeliver();  // block 1 comes back and is refilled
  EXPECT_EQ(out_->QueuedCount(), 3);
  EXPECT_EQ(out_->DoneIndex(), 2);
  // After the refill of block 1 the device holds blocks 2, 3 and 1 in that order. These three
  // returns set DoneIndex to 3, 0 and 2, as block 0 has nothing to return.
  FinishAndDeliver();
  FinishAndDeliver();
  FinishAndDeliver();  // block 1 again: block 0 is skipped
  EXPECT_EQ(out_->DoneIndex(), 2);
  EXPECT_EQ(dataEnds_, 0);
}

// The handler accepts each block, but a refused write queues nothing, so this ends in the same way
// as a handler that declines at once.
TEST_F(PlaybackTest, DeviceRefusingEveryWriteEndsPlaybackWithinTheEnablingCall) {
  device_->WriteFailure = kWaveNoMemory;
  out_->SetEnabled(true);
  EXPECT_EQ(out_->QueuedCount(), 0);
  EXPECT_EQ(dataEnds_, 1);
}

// The fixture's handler still sets uf after the stop, so the component has to notice by itself
// that the block is gone. The log stays at the four priming writes.
TEST_F(PlaybackTest, HandlerThatStopsPlaybackNeverHasItsDestroyedBlockWritten) {
  beforeAnswer_ = [this](std::size_t request) {
    if (request == 5) out_->SetEnabled(false);
  };
  out_->SetEnabled(true);
  FinishAndDeliver();
  EXPECT_FALSE(out_->Enabled());
  EXPECT_EQ(device_->WriteLog().size(), 4u);
  Deliver();
  EXPECT_EQ(out_->QueuedCount(), 0);
  EXPECT_EQ(dataEnds_, 1);
}

// Block 0 is already written when the second request stops playback. Blocks 2 and 3 are never
// requested, and the end waits for the one notification of block 0.
TEST_F(PlaybackTest, HandlerThatStopsPlaybackWhilePrimingEndsThePriming) {
  beforeAnswer_ = [this](std::size_t request) {
    if (request == 2) out_->SetEnabled(false);
  };
  out_->SetEnabled(true);
  EXPECT_FALSE(out_->Enabled());
  EXPECT_EQ(requested_.size(), 2u);
  EXPECT_EQ(device_->WriteLog().size(), 1u);
  Deliver();
  EXPECT_EQ(dataEnds_, 1);
}

TEST_F(PlaybackTest, EndHandlerThatDisablesClosesTheDevice) {
  acceptLimit_ = 1;
  // Replaces the fixture's handler. The stop runs from within the handling of a notification, with
  // the queue already empty, and must not set off another end.
  out_->OnDataEnd = [this](TMWaveOut& sender) {
    ++dataEnds_;
    sender.SetEnabled(false);
  };
  out_->SetEnabled(true);
  FinishAndDeliver();
  EXPECT_EQ(dataEnds_, 1);
  EXPECT_FALSE(out_->Enabled());
  EXPECT_FALSE(device_->IsOpen());
  Deliver();
  EXPECT_EQ(dataEnds_, 1);
}

// Four blocks are still with the device and nothing was delivered, so the destructor has to stop
// playback. The device goes with the component, which leaves device_ dangling.
TEST_F(PlaybackTest, DestroyingAPlayingComponentReturnsItsBlocksFirst) {
  out_->SetEnabled(true);
  out_.reset();
  SUCCEED();  // the sanitizer run catches a device left reading freed blocks
}

// Before is the channel setting ahead of the call. An IoChannels of 0 stands for a source whose
// channel count could not be read, and then Before has to survive while rate and bits are still
// taken over.
struct AssignCase {
  std::string Name;
  MWnChannels Before;
  int IoChannels;
  std::uint32_t Rate;
  std::uint16_t Bits;
  MWnChannels Channels;
  std::uint32_t ExpectedRate;
  std::uint16_t ExpectedBits;
  friend void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.Name; }
};

class AssignFormatTest : public ::testing::TestWithParam<AssignCase> {};

TEST_P(AssignFormatTest, TakesTheSourceFormatThroughTheSetters) {
  const AssignCase& c = GetParam();
  TMWaveOut out(std::make_unique<ScriptedWaveDevice>());
  out.SetChannnels(c.Before);
  out.AssignFormat(c.IoChannels, c.Rate, c.Bits);
  EXPECT_EQ(out.Channnels(), c.Channels);
  EXPECT_EQ(out.SamplesPerSec(), c.ExpectedRate);
  EXPECT_EQ(out.BitsPerSample(), c.ExpectedBits);
}

// The source values go through the same normalising as the setters: 8000 Hz is raised to 11025,
// and 48000 Hz with 24 bits comes down to 44100 with 16.
INSTANTIATE_TEST_SUITE_P(
    Sources, AssignFormatTest,
    ::testing::Values(AssignCase{"StereoFile", mwMono, 2, 44100, 16, mwStereo, 44100, 16},
                      AssignCase{"MonoFile", mwStereo, 1, 22050, 8, mwMono, 22050, 8},
                      AssignCase{"ChannelErrorKeepsMono", mwMono, 0, 44100, 16, mwMono, 44100, 16},
                      AssignCase{"ChannelErrorKeepsStereo", mwStereo, 0, 8000, 16, mwStereo, 11025, 16},
                      AssignCase{"HighRateAndDepthNormalised", mwStereo, 1, 48000, 24, mwMono, 44100, 16}),
    [](const ::testing::TestParamInfo<AssignCase>& info) { return info.param.Name; });

TEST_F(PlaybackTest, AssignWhileEnabledRestartsWithTheSourceFormat) {
  out_->SetEnabled(true);
  out_->AssignFormat(1, 44100, 16);
  EXPECT_TRUE(out_->Enabled());
  EXPECT_EQ(device_->OpenedFormat().Channels, 1);
  EXPECT_EQ(device_->OpenedFormat().SamplesPerSec, 44100u);
}

}  // namespace
