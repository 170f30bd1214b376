// CXEdit: a one-line edit that paints its background with a bitmap, so that
// it matches the tool bar it sits on.
#pragma once

#include <QLineEdit>

class CXEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CXEdit(QWidget* parent = nullptr);
  void SetBackgroundBitmap(int bitmap);
};
