/*
 * Checks the memory, header and preparation state of single TMWaveHDR blocks, first without an
 * owner and then owned by an open TMWaveOut. The size suite compares header fields and buffer
 * bounds with a table of formats. The state fixture puts a ScriptedWaveDevice behind the owner, so
 * a test decides when a written block comes back and which call fails. Its tests pin down which
 * result codes change the state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "EventPump.h"
#include "ScriptedWaveDevice.h"
#include "TMWaveHDR.h"
#include "TMWaveOut.h"

namespace {

// Bytes is channels times frames times bytes per sample: stereo with 4410 frames of 16 bits gives
// 2 * 4410 * 2 = 17640. The printed channel count adds 1 because the enumerators count from zero.
struct SizeCase {
  MWnChannels Channels;
  std::uint16_t Frames;
  std::uint16_t Bits;
  std::uint32_t Bytes;
  friend void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.Channels + 1 << " channels, " << c.Frames << " frames, " << c.Bits << " bits";
  }
};

class TMWaveHDRSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TMWaveHDRSizeTest, AllocatesZeroedMemoryForTheFormatAndDescribesItInTheHeader) {
  const SizeCase& c = GetParam();
  TMWaveHDR block(c.Channels, c.Frames, c.Bits);
  EXPECT_EQ(block.Header.BufferLength, c.Bytes);
  EXPECT_EQ(block.Data(), block.Header.Data);
  EXPECT_EQ(block.DataEnd() - block.Data(), static_cast<std::ptrdiff_t>(c.Bytes));
  // With 0 frames both bounds are equal, so this passes on an empty range and the length checks
  // above carry that case.
  EXPECT_TRUE(std::all_of(block.Data(), block.DataEnd(), [](std::byte b) { return b == std::byte{0}; }));
  EXPECT_EQ(block.Header.BytesRecorded, 0u);
  EXPECT_EQ(block.Header.User, 0u);
  EXPECT_EQ(block.Header.Flags, 0u);
  EXPECT_EQ(block.Header.Loops, 0u);
  EXPECT_EQ(block.PrepState(), TMWaveHDR::Unprepared);
  EXPECT_EQ(block.Owner(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, TMWaveHDRSizeTest,
                         ::testing::Values(SizeCase{mwStereo, 4410, 16, 17640}, SizeCase{mwMono, 4410, 16, 8820},
                                           SizeCase{mwStereo, 4410, 8, 8820}, SizeCase{mwMono, 5, 8, 5},
                                           SizeCase{mwStereo, 2048, 16, 8192}, SizeCase{mwMono, 0, 16, 0}));

TEST(TMWaveHDRTest, WithoutADeviceOwnerEveryDeviceStepAnswersMinusOne) {
  TMWaveHDR block(mwStereo, 16, 16);
  EXPECT_EQ(block.Prepare(), -1);
  EXPECT_EQ(block.Write(), -1);
  EXPECT_EQ(block.Unprepare(), -1);
  EXPECT_EQ(block.PrepState(), TMWaveHDR::Unprepared);
}

// A block owned by a playback component whose device is open.
class TMWaveHDRStateTest : public ::testing::Test {
 protected:
  TMWaveHDRStateTest() {
    auto device = std::make_unique<ScriptedWaveDevice>();
    // The raw pointer is taken before the move, because out_ owns the device from then on while
    // the tests still have to steer it.
    device_ = device.get();
    out_ = std::make_unique<TMWaveOut>(std::move(device));
    out_->SetEnabled(true);  // no handler: nothing is queued, the device stays open
    block_.SetOwner(out_.get());
  }
  // The destructor body runs before the members are destroyed, so notifications still pending are
  // handled while out_ and block_ exist.
  ~TMWaveHDRStateTest() override { DeliverNotifications(out_->GetMessageWindow()); }

  ScriptedWaveDevice* device_ = nullptr;
  std::unique_ptr<TMWaveOut> out_;
  // Declared after out_, so it is destroyed first and never outlives its owner.
  TMWaveHDR block_{mwStereo, 16, 16};
};

TEST_F(TMWaveHDRStateTest, WriteFirstPreparesThenQueues) {
  ASSERT_TRUE(device_->IsOpen());
  EXPECT_EQ(block_.Write(), kWaveOk);
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Queued);
  EXPECT_EQ(device_->QueuedBlocks(), 1u);
  device_->FinishNext();
  // Still queued after the device handed it back; a rewrite needs no prepare.
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Queued);
  EXPECT_EQ(block_.Write(), kWaveOk);
  EXPECT_EQ(device_->WriteLog().size(), 2u);
  device_->FinishNext();
}

TEST_F(TMWaveHDRStateTest, PrepareOnlyFromUnprepared) {
  EXPECT_EQ(block_.Prepare(), kWaveOk);
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Prepared);
  EXPECT_EQ(block_.Prepare(), -1);
  EXPECT_EQ(block_.Unprepare(), kWaveOk);
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Unprepared);
  EXPECT_EQ(block_.Unprepare(), -1);
}

TEST_F(TMWaveHDRStateTest, UnprepareWhileTheDeviceHoldsTheBlockKeepsItsState) {
  ASSERT_EQ(block_.Write(), kWaveOk);
  EXPECT_EQ(block_.Unprepare(), kWaveStillPlaying);
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Queued);
  device_->FinishNext();
  EXPECT_EQ(block_.Unprepare(), kWaveOk);
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Unprepared);
}

// A closed device can't be holding the block, so there is nothing to wait for; only
// kWaveStillPlaying keeps the state for a later attempt.
TEST_F(TMWaveHDRStateTest, AnyOtherUnprepareFailureMarksTheBlockUnprepared) {
  ASSERT_EQ(block_.Prepare(), kWaveOk);
  out_->SetEnabled(false);  // device closed
  EXPECT_EQ(block_.Unprepare(), kWaveNotOpen);
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Unprepared);
}

TEST_F(TMWaveHDRStateTest, FailedWriteLeavesThePreparedStateAlone) {
  // The write prepares the block before the device refuses it, so the block ends up Prepared and
  // not back at Unprepared.
  device_->WriteFailure = kWaveNoMemory;
  EXPECT_EQ(block_.Write(), kWaveNoMemory);
  EXPECT_EQ(block_.PrepState(), TMWaveHDR::Prepared);
}

}  // namespace
