// Writes a music-like 16-bit 44100 Hz stereo WAV file for the conversion
// benchmark and for demonstrations: chords of harmonic tones over a bass
// line, noise bursts like a hi-hat, and a level that changes from section
// to section, from quiet to loud enough to make the filter clip.
//
//   make_bench_wav OUT [--seconds N]   (default 600 seconds)
//   make_bench_wav OUT --demo          (a 12-second demonstration)
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "FileErrors.h"
#include "TMWaveFile.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 4096;
constexpr double kTwoPi = 6.283185307179586;

double NoteHz(int semitonesFromA) { return 220.0 * std::pow(2.0, semitonesFromA / 12.0); }

// All state lives in the members and carries over between Fill calls, so the signal does not
// depend on how it is cut into blocks. The fixed seed makes it the same on each run.
class MusicGenerator {
 public:
  void Fill(std::int16_t* frames, int count) {
    for (int i = 0; i < count; ++i, ++frame_) {
      // The three timers count frames and all fire at frame 0, so the voices have their steps
      // before the first sample is made.
      if (frame_ % (2 * kRate) == 0) NextChord();
      // A new level every 5 seconds, in a cycle: frame 661500 gives 661500 / 220500 = 3, so
      // kLevels[3] = 0.35.
      if (frame_ % (5 * kRate) == 0) level_ = kLevels[(frame_ / (5 * kRate)) % kLevels.size()];
      if (frame_ % (kRate / 4) == 0) hat_ = 1.0;
      double left = 0;
      double right = 0;
      for (std::size_t v = 0; v < phases_.size(); ++v) {
        phases_[v] += steps_[v];
        // One subtraction is enough: the highest note, root 7 plus 7 semitones, is about 494 Hz
        // and steps only 0.07 radians a frame.
        if (phases_[v] > kTwoPi) phases_[v] -= kTwoPi;
        const double p = phases_[v];
        const double tone = std::sin(p) + 0.5 * std::sin(2 * p) + 0.25 * std::sin(3 * p);
        left += tone * kPanLeft[v];
        right += tone * (1 - kPanLeft[v]);
      }
      // Halves the burst about every 990 frames (22 ms), so almost nothing is left when the next
      // one starts after 11025 frames.
      hat_ *= 0.9993;
      const double noise = noise_(random_) * hat_;
      const double gain = level_ * 6000;
      frames[2 * i] = Clip(gain * (left + noise));
      frames[2 * i + 1] = Clip(gain * (right + 0.8 * noise));
    }
  }

 private:
  static constexpr std::array<double, 5> kLevels = {0.5, 0.2, 0.9, 0.35, 1.2};
  static constexpr std::array<double, 4> kPanLeft = {0.5, 0.8, 0.2, 0.6};
  static constexpr std::array<int, 8> kRoots = {0, 5, -2, 3, 0, 7, 5, -5};

  void NextChord() {
    const int root = kRoots[chord_++ % kRoots.size()];
    const std::array<double, 4> hz = {NoteHz(root - 12), NoteHz(root), NoteHz(root + 4), NoteHz(root + 7)};
    // Only the steps change; the phases run on, so a new chord starts without a jump in the
    // waveform. The first chord, root 0, is 110, 220, 277.2 and 329.6 Hz.
    for (std::size_t v = 0; v < hz.size(); ++v) steps_[v] = kTwoPi * hz[v] / kRate;
  }

  static std::int16_t Clip(double value) {
    return static_cast<std::int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, value))));
  }

  std::int64_t frame_ = 0;
  std::size_t chord_ = 0;
  double level_ = 0.5;
  double hat_ = 0;
  std::array<double, 4> phases_{};
  std::array<double, 4> steps_{};
  std::mt19937 random_{20261215};
  std::normal_distribution<double> noise_{0.0, 0.6};
};

int Usage() {
  std::fputs("usage: make_bench_wav OUT [--seconds N | --demo]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  long seconds = 600;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo") {
      seconds = 12;
    } else if (arg == "--seconds" && i + 1 < argc) {
      // Text that does not start with a number gives 0, which the range check below refuses.
      seconds = std::strtol(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  // Six hours make 21600 * 44100 * 4 = 3810240000 bytes of sound, which still fits the 32-bit
  // sizes of a WAV header.
  if (seconds <= 0 || seconds > 6 * 3600) return Usage();

  try {
    TMWaveFile writer;
    writer.SetFileName(argv[1]);
    writer.OpenWrite();
    MusicGenerator music;
    std::vector<std::int16_t> block(2 * kBlockFrames);
    // The last block may be short: 12 seconds are 529200 frames, 129 full blocks and one of 816.
    // After it `left` is negative, which ends the loop.
    for (std::int64_t left = seconds * kRate; left > 0; left -= kBlockFrames) {
      const int frames = static_cast<int>(std::min<std::int64_t>(left, kBlockFrames));
      music.Fill(block.data(), frames);
      writer.WriteBlock16(block.data(), frames);
    }
    // Closed inside the try block, so an EFilerError raised here also ends in exit code 1.
    writer.Close();
  } catch (const EFilerError& e) {
    std::fprintf(stderr, "make_bench_wav: %s\n", e.what());
    return 1;
  }
  return 0;
}
