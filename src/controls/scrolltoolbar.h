// CSCrollToolBar: the main tool bar. Its ten buttons (tool bar 128) carry the
// frame's commands; behind them sit pageSlider, a slider over the pages of
// the volume shown, and pageBox, a read-only box with the page counter. The
// end of a slider move (thumb released, or a key or click move done) is
// announced with the position; moving the thumb shows nothing.
#pragma once

#include <functional>
#include <vector>

#include "controls/xtoolbar.h"

class CXEdit;
class CXSliderCtrl;
class QAction;
class QLabel;

class CSCrollToolBar : public CXToolBar {
  Q_OBJECT

 public:
  static constexpr int kSliderId = 101;
  static constexpr int kPageBoxId = 102;
  static constexpr int kSliderWidth = 300;
  static constexpr int kPageBoxWidth = 100;
  static constexpr int kHitCounterWidth = 80;

  explicit CSCrollToolBar(QWidget* parent = nullptr);

  // Lays out tool bar 128 with the frame's action of every button id, loads
  // the pictures and creates the slider and the page box. False when a
  // button has no action.
  bool Create(const std::function<QAction*(int id)>& actionFor);

  CXSliderCtrl* pageSlider = nullptr;
  CXEdit* pageBox = nullptr;
  // Beside the page box: "n / N", the hit anchor shown among the anchors of
  // the result page on screen; empty otherwise.
  QLabel* hitCounter = nullptr;

 signals:
  // The user ended a move of pageSlider at this position.
  void pageSliderMoved(int position);

 protected:
  std::vector<ToolBarSlot> ButtonSlots() const override;

 private:
  void HandOverSliderPosition();
};
