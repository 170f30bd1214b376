// CXToolBar: a tool bar with 24-bit button pictures in three states (normal,
// disabled, under the mouse) taken from picture strips, and a background
// bitmap painted behind the buttons. The strips' mask colour is filled with
// the background that lies behind each button (FillMaskFromBackground).
#pragma once

#include <vector>

#include <QBrush>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>

#include "controls/buttonimages.h"

class CXToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit CXToolBar(QWidget* parent = nullptr);

  void SetButtonImageSize(int width, int height);
  void SetBackgroundBitmap(int bitmap);
  // count pictures from the strips; disabled and hot may be 0 (a disabled
  // strip is then made grey from the normal one; no hot pictures).
  void LoadButtonImages(int count, Rgb mask, int normalBitmap, int disabledBitmap, int hotBitmap);

  int ImageCount() const { return imageCount_; }
  // The three state pictures of button picture n as one icon (normal,
  // disabled, and active for the mouse over it).
  QIcon ButtonIcon(int n) const;
  const QBrush& BackgroundBrush() const { return backgroundBrush_; }

 protected:
  // The button row the pictures belong to, in order.
  virtual std::vector<ToolBarSlot> ButtonSlots() const = 0;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QPixmap> Split(const Dib24& strip) const;

  int imageCount_ = 0;
  int imageWidth_ = 24;
  int imageHeight_ = 24;
  int colourDepth_ = 24;
  int backgroundBitmap_ = 0;
  QBrush backgroundBrush_;
  std::vector<QPixmap> normal_;
  std::vector<QPixmap> disabled_;
  std::vector<QPixmap> hot_;
};

// Conversions between images and 24-bit device-independent bitmaps.
Dib24 DibFromImage(const QImage& image);
QImage ImageFromDib(const Dib24& dib);
