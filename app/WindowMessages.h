// How the window's parts tell the user what went wrong in a message box,
// and reach the dialogs and the desktop. An operation (a playback, a
// conversion, a scan, an opening) shows at most one box: a damaged file that
// fails at every block says so once, not once a block.
#pragma once

#include <QString>

#include "TaskResult.h"
#include "UserServices.h"

class QWidget;

class WindowMessages {
 public:
  // Boxes belong to `window`.
  explicit WindowMessages(QWidget& window) : window_(window) {}

  // The window keeps its own services until others are given; not owned.
  void SetServices(UserServices* services) { services_ = services ? services : &own_; }
  UserServices& Services() const { return *services_; }
  QWidget& Window() const { return window_; }

  // A new operation may show a box again.
  void BeginOperation() { shown_ = false; }
  void ShowOnce(const QString& caption, const QString& text);

  // The status text for a failed operation: the system's own words when it
  // gave any, else the whole message.
  static QString FailureText(const TaskResult& result);

  // What a done operation warns of (data that was not there), with the
  // file's name rather than its path, which the panel has no room for;
  // empty when it warns of nothing.
  static QString WarningText(const TaskResult& result);

 private:
  QWidget& window_;
  UserServices own_;
  UserServices* services_ = &own_;
  bool shown_ = false;
};
