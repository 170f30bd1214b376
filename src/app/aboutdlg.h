// CAboutDlg: the about box, a borderless modal dialog that shows the about
// picture (bitmap 168, 500 x 350). A release of the left mouse button over
// it ends it as accepted; Escape ends it as cancelled.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
