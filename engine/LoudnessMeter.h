// Loudness as EBU R128 / ITU-R BS.1770 define it: integrated loudness
// (LUFS), loudness range (LU) and true peak (dBTP) of 16-bit frames at
// 44100 Hz, mono or stereo. The gating and the range follow libebur128's
// choices (blocks every 100 ms, short-term blocks every second, the same
// percentiles), and the tests hold the two to a millionth of a LU and a
// ten-thousandth of a dB of true peak. It is written here because it must
// keep pace with a conversion: libebur128 takes several times as long as
// converting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TruePeak.h"

struct Loudness {
  bool Valid = false;      // false for silence or a source too short to gate
  double Integrated = 0;   // LUFS
  double Range = 0;        // LU
  double TruePeak = -1e9;  // dBTP; very low for digital silence
};

class LoudnessMeter {
 public:
  // What to measure: the short-term loudness alone keeps no history (for a
  // running measure). TruePeak alone leaves the result's loudness invalid.
  enum class Extent { ShortTerm, Loudness, LoudnessAndTruePeak, TruePeak };

  explicit LoudnessMeter(int channels, Extent extent = Extent::LoudnessAndTruePeak);

  int Channels() const { return channels_; }
  void Add(const std::int16_t* frames, std::size_t count);
  Loudness Result() const;
  // Loudness of the last three seconds (short-term), LUFS; very low before
  // any sound.
  double ShortTerm() const;
  void Reset();

 private:
  // 100 ms at 44100 Hz: the step of the gating blocks.
  static constexpr int kSubBlockFrames = 4410;
  static constexpr int kShortTermSubBlocks = 30;  // 3 s
  static constexpr int kGatingSubBlocks = 4;      // 400 ms
  static constexpr int kRangeStepSubBlocks = 10;  // a short-term block each second

  bool Gates() const { return extent_ == Extent::Loudness || extent_ == Extent::LoudnessAndTruePeak; }
  bool Peaks() const { return extent_ == Extent::LoudnessAndTruePeak || extent_ == Extent::TruePeak; }
  void Weigh(const std::int16_t* frames, std::size_t count);
  // Where the processor can, the loudness is weighed a stretch of frames
  // at a time, its two halves side by side; the frames wait here until
  // then.
  void Keep(const std::int16_t* frames, std::size_t count);
  void WeighKept();
  void SubBlockDone();
  double RecentEnergy(int subBlocks) const;

  int channels_;
  Extent extent_;
  // The K-weighting filter's state per channel (at most two), newest first,
  // at the samples' scale.
  std::array<std::array<double, 4>, 2> history_{};
  double energy_ = 0;  // of the sub-block under way, channels summed
  int framesInSubBlock_ = 0;
  std::array<double, kShortTermSubBlocks> recent_{};  // sub-block energies, a ring
  std::uint64_t subBlocks_ = 0;                       // completed so far
  std::vector<double> gatingBlocks_;                  // mean squares above the absolute gate
  std::vector<double> shortTermBlocks_;
  TruePeakMeter truePeak_;
  // 6 s of frames, and the frames the second half starts before its own
  // to forget the silence it starts from (the slowest part of the
  // weighing falls to 1e-35 by then).
  static constexpr std::size_t kKeptFrames = std::size_t{1} << 18;
  static constexpr std::size_t kWarmUpFrames = 16384;
  std::vector<std::int16_t> kept_;
  std::size_t keptFrames_ = 0;
};
