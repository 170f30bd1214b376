// CXSliderCtrl: a slider that paints its background with a bitmap, so that it
// matches the tool bar it sits on.
#pragma once

#include <QSlider>

class CXSliderCtrl : public QSlider {
  Q_OBJECT

 public:
  explicit CXSliderCtrl(QWidget* parent = nullptr);
  void SetBackgroundBitmap(int bitmap);
};
