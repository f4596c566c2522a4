// An open or save dialog as the window keeps it between uses: the file name
// it starts with and returns, and its filter list. The filter list is
// written as pairs "description|patterns|description|patterns|...", with
// patterns separated by ";".
#pragma once

#include <QObject>
#include <QString>

class QWidget;
class UserServices;

class TFileDialog : public QObject {
 public:
  explicit TFileDialog(QObject* owner = nullptr) : QObject(owner) {}

  QString FileName;
  QString Filter;
  QString DefaultExt;  // without the dot

  // Shows the dialog through `services`, starting at FileName; on a choice
  // FileName takes it and the result is true.
  bool ExecuteOpen(UserServices& services, QWidget* parent);
  bool ExecuteSave(UserServices& services, QWidget* parent);

  // The filter list in Qt's form. A "*.*" pattern becomes "*", so that
  // files without an extension are listed too.
  static QString QtFilter(const QString& filter);
};
