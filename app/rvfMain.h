// The window the program runs: the main window with its skin (a background
// picture, the layout drawn for it, Japanese captions and hints) and the
// two Tesvia filter modes. It behaves exactly like its base.
#pragma once

#include "uMZimba.h"

class TFruvowf : public TFZimba {
  Q_DECLARE_TR_FUNCTIONS(TFruvowf)

 public:
  // `services` answers dialogs and message boxes from the first moment,
  // creation included; null keeps the window's own.
  explicit TFruvowf(UserServices* services = nullptr, QWidget* parent = nullptr);

  QLabel* Image2;
  QFrame* Bevel4;
  QFrame* Bevel5;
  QAction* N4;
  QAction* Tesviamode11;
  QAction* TesviaMode21;

 private:
  void LoadSkin();
  void ApplyLayout();
  void ApplyCaptions();
  void AddFilterModes();
};
