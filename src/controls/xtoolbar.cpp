/*
 * Turns artwork strips into per-button icons. Each strip is converted to a Dib24 with its rows
 * reversed and its bytes in B,G,R order. Its mask colour is filled by FillMaskFromBackground, and
 * Split cuts it into imageCount_ pictures. SetButtonImageSize and SetBackgroundBitmap should come
 * before LoadButtonImages, because the cutting and the fill read their values. ButtonIcon then
 * joins the three state lists, and paintEvent fills with the background brush when one is set.
 */
#include "controls/xtoolbar.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include "resources/artwork.h"

Dib24 DibFromImage(const QImage& source) {
  // RGB888 stores three bytes per pixel, R then G then B, which the loop reads at x*3.
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  Dib24 dib(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      // Row order is reversed: in a 10-row image, row 0 goes to Dib row 9, and its R,G,B bytes are
      // written as B,G,R.
      uint8_t* p = dib.Pixel(x, image.height() - 1 - y);
      p[0] = line[x * 3 + 2];
      p[1] = line[x * 3 + 1];
      p[2] = line[x * 3];
    }
  }
  return dib;
}

QImage ImageFromDib(const Dib24& dib) {
  // This is the inverse of DibFromImage, undoing both the row reversal and the byte swap.
  QImage image(dib.width, dib.height, QImage::Format_RGB888);
  for (int y = 0; y < dib.height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < dib.width; ++x) {
      const uint8_t* p = dib.Pixel(x, dib.height - 1 - y);
      line[x * 3] = p[2];
      line[x * 3 + 1] = p[1];
      line[x * 3 + 2] = p[0];
    }
  }
  return image;
}

CXToolBar::CXToolBar(QWidget* parent) : QToolBar(parent) {}

void CXToolBar::SetButtonImageSize(int width, int height) {
  imageWidth_ = width;
  imageHeight_ = height;
  setIconSize(QSize(width, height));
}

void CXToolBar::SetBackgroundBitmap(int bitmap) {
  backgroundBitmap_ = bitmap;
  const QPixmap picture = ArtworkPixmap(bitmap);
  backgroundBrush_ = picture.isNull() ? QBrush() : QBrush(picture);
  update();
}

std::vector<QPixmap> CXToolBar::Split(const Dib24& strip) const {
  const QImage image = ImageFromDib(strip);
  std::vector<QPixmap> pictures;
  for (int n = 0; n < imageCount_; ++n) {
    // Picture n starts at x = n * imageWidth_; with 24-pixel pictures, picture 3 covers x 72 to
    // 95.
    pictures.push_back(
        QPixmap::fromImage(image.copy(n * imageWidth_, 0, imageWidth_, imageHeight_)));
  }
  return pictures;
}

void CXToolBar::LoadButtonImages(int count, Rgb mask, int normalBitmap, int disabledBitmap,
                                 int hotBitmap) {
  // All three lists are emptied first, so a missing normal strip leaves the bar with no pictures.
  imageCount_ = count;
  normal_.clear();
  disabled_.clear();
  hot_.clear();

  // Background number 0 means no background, and the fill is then given nullptr in its place.
  const QImage backgroundImage = backgroundBitmap_ ? ArtworkImage(backgroundBitmap_) : QImage();
  const Dib24 background = backgroundImage.isNull() ? Dib24() : DibFromImage(backgroundImage);
  const Dib24* backgroundPointer = backgroundImage.isNull() ? nullptr : &background;
  const QColor face = palette().color(QPalette::Button);
  const Rgb buttonFace{static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
                       static_cast<uint8_t>(face.blue())};
  const std::vector<ToolBarSlot> buttonRow = ButtonSlots();
  auto fill = [&](Dib24& strip) {
    FillMaskFromBackground(strip, backgroundPointer, buttonRow, imageCount_, imageWidth_,
                           imageHeight_, mask, buttonFace);
  };

  const QImage normalImage = ArtworkImage(normalBitmap);
  if (normalImage.isNull()) return;
  Dib24 normal = DibFromImage(normalImage);
  fill(normal);
  normal_ = Split(normal);

  Dib24 disabled;
  const QImage disabledImage = disabledBitmap ? ArtworkImage(disabledBitmap) : QImage();
  if (!disabledImage.isNull()) {
    disabled = DibFromImage(disabledImage);
  } else {
    // The grey copy is taken from the normal strip after its mask fill, and it is filled again
    // after greying.
    disabled = normal;
    MakeGray(disabled);
  }
  fill(disabled);
  disabled_ = Split(disabled);

  const QImage hotImage = hotBitmap ? ArtworkImage(hotBitmap) : QImage();
  if (!hotImage.isNull()) {
    Dib24 hot = DibFromImage(hotImage);
    fill(hot);
    // Without a hot strip, hot_ stays empty and ButtonIcon adds no Active picture.
    hot_ = Split(hot);
  }
}

QIcon CXToolBar::ButtonIcon(int n) const {
  QIcon icon;
  // An n outside normal_ gives a null icon; disabled and hot pictures are added only where their
  // lists reach n.
  if (n < 0 || static_cast<size_t>(n) >= normal_.size()) return icon;
  icon.addPixmap(normal_[static_cast<size_t>(n)], QIcon::Normal);
  if (static_cast<size_t>(n) < disabled_.size()) {
    icon.addPixmap(disabled_[static_cast<size_t>(n)], QIcon::Disabled);
  }
  if (static_cast<size_t>(n) < hot_.size())
    icon.addPixmap(hot_[static_cast<size_t>(n)], QIcon::Active);
  return icon;
}

void CXToolBar::paintEvent(QPaintEvent* event) {
  // With no background picture, the tool bar paints itself as usual.
  if (backgroundBrush_.style() == Qt::NoBrush) {
    QToolBar::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.fillRect(rect(), backgroundBrush_);
}
