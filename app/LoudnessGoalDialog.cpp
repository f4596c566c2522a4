/*
 * Builds the form and keeps the preset list and the two number boxes in step in both directions.
 * Choosing a preset writes both boxes with their signals blocked; editing a box runs
 * ShowMatchingPreset, which searches the table and selects a row. The row number in the list is
 * also the index into kLoudnessPresets, so both must keep the same order.
 */
#include "LoudnessGoalDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSignalBlocker>

#include "LoudnessPresets.h"

namespace {

QDoubleSpinBox* DecibelBox(QWidget* parent, double low, double high, const QString& suffix, double value) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(low, high);
  box->setDecimals(1);
  box->setSingleStep(0.5);
  box->setSuffix(suffix);
  box->setValue(value);
  return box;
}

}  // namespace

LoudnessGoalDialog::LoudnessGoalDialog(QWidget* parent, double lufs, double ceiling) : QDialog(parent) {
  setWindowTitle(tr("Convert to Loudness"));
  auto* form = new QFormLayout(this);
  presets_ = new QComboBox(this);
  // In the order of kLoudnessPresets.
  const QString names[] = {tr("Podcast (-16 LUFS, -1 dBTP)"), tr("Streaming (-14 LUFS, -1 dBTP)"),
                           tr("Broadcast, EBU R128 (-23 LUFS, -1 dBTP)")};
  // A preset added to the table without a name here stops the build.
  static_assert(std::size(names) == kLoudnessPresets.size());
  for (const QString& name : names) presets_->addItem(name);
  // This row comes just past the presets, at index kLoudnessPresets.size(), which
  // ShowMatchingPreset uses when nothing matches and the handler below ignores.
  presets_->addItem(tr("Custom"));
  presets_->setAccessibleName(tr("Preset"));
  loudness_ = DecibelBox(this, -70, 0, QStringLiteral(" LUFS"), lufs);
  loudness_->setAccessibleName(tr("Integrated loudness"));
  ceiling_ = DecibelBox(this, -20, 3, QStringLiteral(" dBTP"), ceiling);
  ceiling_->setAccessibleName(tr("True-peak ceiling"));
  form->addRow(tr("Preset"), presets_);
  form->addRow(tr("Integrated loudness"), loudness_);
  form->addRow(tr("True-peak ceiling"), ceiling_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  ShowMatchingPreset();
  // activated is sent for the user's choices and not for setCurrentIndex, so ShowMatchingPreset
  // cannot start this handler.
  connect(presets_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(kLoudnessPresets.size())) return;
    const LoudnessPreset& preset = kLoudnessPresets[static_cast<std::size_t>(index)];
    // Unblocked, the first setValue would run ShowMatchingPreset with the new loudness and the old
    // ceiling, and the list could jump to another row halfway.
    const QSignalBlocker quietLoudness(loudness_);
    const QSignalBlocker quietCeiling(ceiling_);
    loudness_->setValue(preset.Integrated);
    ceiling_->setValue(preset.TruePeakCeiling);
  });
  for (QDoubleSpinBox* box : {loudness_, ceiling_}) {
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { ShowMatchingPreset(); });
  }
}

double LoudnessGoalDialog::Loudness() const { return loudness_->value(); }

double LoudnessGoalDialog::Ceiling() const { return ceiling_->value(); }

void LoudnessGoalDialog::ShowMatchingPreset() {
  int match = static_cast<int>(kLoudnessPresets.size());
  for (std::size_t i = 0; i < kLoudnessPresets.size(); ++i) {
    // Exact comparison works because the boxes round to one decimal; a preset with finer values
    // would never match.
    if (loudness_->value() == kLoudnessPresets[i].Integrated &&
        ceiling_->value() == kLoudnessPresets[i].TruePeakCeiling) {
      match = static_cast<int>(i);
    }
  }
  presets_->setCurrentIndex(match);
}
