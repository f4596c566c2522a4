// What the window does with the same controls, built from the libraries
// directly: the reference the command-line tool must match sample for
// sample.
#pragma once

#include <string>

#include "ConvertLoop.h"
#include "FilterControl.h"
#include "PlainControls.h"
#include "ReaderScanSource.h"
#include "TMWaveFile.h"

struct WindowSettings {
  int LevelPosition = 50;
  int AmountPosition = 50;
  int BalancePosition = 0;
  bool FilterOff = false;
  bool Mode1 = true;
  bool Stereo = true;
  bool AutoLevel = false;
};

// Sliders moved to the settings, the filter switch and mode set, optionally
// the automatic level command, then Convert into `output`. Returns the
// level slider's final position.
inline int ConvertLikeTheWindow(const std::string& input, const std::string& output, const WindowSettings& s) {
  PlainSlider level(0, 100, 50), amount(0, 100, 50), balance(-100, 100, 0);
  PlainLabel levelLabel, amountLabel, balanceLabel;
  FilterControl control;
  control.Bind({&level, &amount, &balance, &levelLabel, &amountLabel, &balanceLabel});
  level.SetPosition(s.LevelPosition);
  amount.SetPosition(s.AmountPosition);
  balance.SetPosition(s.BalancePosition);
  control.FilterOff = s.FilterOff;
  control.ApplySliders();

  TMWaveFile reader;
  reader.SetFileName(input);
  reader.OpenRead();
  reader.Restart();
  ReaderScanSource scanSource(&reader);
  control.Source = &scanSource;
  if (s.AutoLevel) {
    control.FilterOff = false;
    control.ApplySliders();
    PlainProgress progress;
    const bool stop = false;
    control.ScanLevel(progress, stop);
    reader.Restart();
  }
  control.Filter.SoftStart = s.Mode1;
  control.ResetFilter();
  TMWaveFile writer;
  writer.Assign(reader);
  writer.SetChannels(s.Stereo ? wioStereo : wioMono);
  writer.SetFileName(output);
  writer.OpenWrite();
  ConvertLoop(reader, control.Filter, writer, {});
  writer.Close();
  return level.Position();
}
