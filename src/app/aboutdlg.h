// CAboutDlg: the about box, a borderless modal dialog that shows the about
// picture (bitmap 168, 500 x 350) and on its panel the program's version, the
// licences of what it is built on and the sources of the demo collection's
// data. A release of the left mouse button over it ends it as accepted;
// Escape ends it as cancelled.
#pragma once

#include <QDialog>
#include <QString>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // The text under the picture (rich text).
  static QString AboutText();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
