// Loudness as EBU R128 / ITU-R BS.1770 define it, measured by libebur128:
// integrated loudness (LUFS), loudness range (LU) and true peak (dBTP) of
// 16-bit frames at 44100 Hz. The only unit that includes <ebur128.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct Loudness {
  bool Valid = false;      // false for silence or a source too short to gate
  double Integrated = 0;   // LUFS
  double Range = 0;        // LU
  double TruePeak = -1e9;  // dBTP; very low for digital silence
};

class LoudnessMeter {
 public:
  // What to measure: the true peak costs several times the rest; the
  // short-term loudness alone keeps no history (for a running measure).
  // TruePeak alone leaves the result's loudness invalid.
  enum class Extent { ShortTerm, Loudness, LoudnessAndTruePeak, TruePeak };

  explicit LoudnessMeter(int channels, Extent extent = Extent::LoudnessAndTruePeak);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  void Add(const std::int16_t* frames, std::size_t count);
  Loudness Result() const;
  // Loudness of the last three seconds (short-term), LUFS; very low before
  // any sound.
  double ShortTerm() const;
  void Reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
  int channels_;
  Extent extent_;
};
