// The question Convert to Loudness asks: an integrated loudness (LUFS) and a
// true-peak ceiling (dBTP), typed or taken from a preset for the common
// targets. Choosing a preset fills both boxes; the preset list shows the
// preset the two boxes match, or "Custom".
#pragma once

#include <QCoreApplication>
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

class LoudnessGoalDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(LoudnessGoalDialog)

 public:
  LoudnessGoalDialog(QWidget* parent, double lufs, double ceiling);

  double Loudness() const;
  double Ceiling() const;
  QComboBox* Presets() const { return presets_; }
  QDoubleSpinBox* LoudnessBox() const { return loudness_; }
  QDoubleSpinBox* CeilingBox() const { return ceiling_; }

 private:
  // Selects the preset the boxes match, "Custom" (the last entry) for none.
  void ShowMatchingPreset();

  QComboBox* presets_;
  QDoubleSpinBox* loudness_;
  QDoubleSpinBox* ceiling_;
};
