// Draws every picture of the reader into a folder (src/resources/art):
//   bmp171.bmp   tool bar background, 600 x 47
//   bmp172/173/174.bmp  tool bar button strips (normal, disabled, hot),
//                 ten 40 x 40 pictures each, mask colour RGB 255, 0, 255
//   bmp159/160.png  open and closed book, 20 x 20
//   bmp184/185.png  "<" and ">" result-page buttons, four 32 x 32 states
//   bmp168.bmp   about picture, 500 x 350
//   icon128.png, icon143.png  program icons, 48 x 48 and 16 x 16
//   icons/morvane-N.png  the program icon for the desktop, N x N for the
//                 usual theme sizes 16 to 512
//   cursor149.png  slider cursor, 32 x 32
//   Back.gif     background of a page's left cell, 80 x 477
//   main.gif     the start-up animation, 480 x 300
// Usage: morvane-artgen FOLDER   (run with QT_QPA_PLATFORM=offscreen)
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "gifwriter.h"

namespace {

// Renders every picture the reader loads into the folder named on the command line. Each picture
// has its own function that paints onto a fresh QImage and returns it for main to save. The ten
// tool bar drawings are run once per colour and flattened onto a mask colour. The two GIF files go
// another way: they are painted in full colour, mapped by ToIndices onto the 256 entries of
// GifPalette and handed to WriteGif, so those two functions must agree on how the palette is laid
// out. The colour constants here are shared by all the drawing functions.
const QColor kPaper(0xF3, 0xE9, 0xD2);
const QColor kPaperDark(0xE0, 0xCF, 0xA8);
const QColor kInk(0x4A, 0x2E, 0x18);
const QColor kVermilion(0xB8, 0x3A, 0x26);
const QColor kGrey(0x9C, 0x95, 0x88);
// Pixels left in this colour mark the uncovered parts of the tool bar strips; ButtonStrip writes
// it for every pixel a drawing barely touches.
const QColor kMask(255, 0, 255);

// Tries the families in order so the CJK characters in titles and seals find a face, falling back
// to any serif; a pixel size rather than a point size keeps text the same number of pixels on any
// screen.
QFont SerifFont(int pixelSize, bool bold = false) {
  QFont font;
  font.setFamilies({"Noto Serif CJK TC", "Noto Serif CJK JP", "Noto Sans CJK TC", "serif"});
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Only reports a failed save on stderr; main carries on with the next picture and still returns 0.
void Check(bool ok, const QString& what) {
  if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(what));
}

// The gradient covers every pixel, so the RGB32 image needs no fill first.
QImage ToolBarBackground() {
  QImage image(600, 47, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, 47);
  gradient.setColorAt(0, QColor(0xF8, 0xF1, 0xE0));
  gradient.setColorAt(1, QColor(0xE4, 0xD5, 0xB2));
  p.fillRect(image.rect(), gradient);
  // Faint paper fibres.
  p.setPen(QColor(0xD9, 0xC8, 0xA0, 70));
  // Lines start at rows 5, 12, 19, 26, 33 and 40, each dropping one pixel across the width.
  for (int y = 5; y < 45; y += 7) p.drawLine(0, y, 600, y + 1);
  p.setPen(QColor(0xB8, 0xA2, 0x78));
  // Closes the bar with a darker line on its bottom row, 46 of 0 to 46.
  p.drawLine(0, 46, 600, 46);
  return image;
}

// One picture of the tool bar, drawn in colour c on a transparent 40 x 40.
using Drawing = std::function<void(QPainter&, const QColor&)>;

// Fills a triangle 12 wide and 24 tall between y 8 and 32, with x as its left edge; with left the
// point sits at x, otherwise at x + 12.
void Triangle(QPainter& p, const QColor& c, bool left, int x) {
  QPainterPath path;
  if (left) {
    path.moveTo(x + 12, 8);
    path.lineTo(x, 20);
    path.lineTo(x + 12, 32);
  } else {
    path.moveTo(x, 8);
    path.lineTo(x + 12, 20);
    path.lineTo(x, 32);
  }
  path.closeSubpath();
  p.fillPath(path, c);
}

void Book(QPainter& p, const QColor& c, QRectF r) {
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, 2, 2);
  p.drawLine(QPointF(r.left() + 4, r.top()), QPointF(r.left() + 4, r.bottom()));
  for (int i = 1; i <= 3; ++i) {
    const double y = r.top() + r.height() * i / 4.0;
    p.drawLine(QPointF(r.left() + 1, y), QPointF(r.left() + 4, y));
  }
}

// Draws a ring of radius 8 around (15, 17) and a round-capped handle running down and to the right
// from its rim, leaving the top right corner free for the triangle that both search-hit pictures
// add.
void Magnifier(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(15, 17), 8, 8);
  p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(21, 23), QPointF(27, 29));
}

// Returns the ten pictures in strip order, and ButtonStrip places picture n at x = n * 40. The
// numbers 0 to 9 that kCommands gives to select all, copy, print and the rest follow this same
// order, so reordering here means renumbering there.
std::vector<Drawing> ButtonDrawings() {
  return {
      [](QPainter& p, const QColor& c) {  // select all
        p.setPen(QPen(c, 2, Qt::DashLine));
        p.drawRect(7, 7, 26, 26);
        p.setPen(QPen(c, 2));
        for (int y = 13; y <= 27; y += 5) p.drawLine(12, y, 28, y);
      },
      [](QPainter& p, const QColor& c) {  // copy
        p.setPen(QPen(c, 2));
        // The nearly opaque white fill lets the front sheet, drawn second at (15, 13), hide most
        // of the back sheet where the two overlap; the three lines at y 19, 23 and 27 lie on the
        // front sheet.
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRect(7, 6, 17, 22);
        p.drawRect(15, 13, 17, 22);
        for (int y = 19; y <= 30; y += 4) p.drawLine(18, y, 29, y);
      },
      [](QPainter& p, const QColor& c) {  // print
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(12, 6, 16, 10);
        p.setBrush(c);
        p.drawRoundedRect(6, 16, 28, 12, 2, 2);
        // The output sheet is drawn last, over the filled printer body, so its lower part shows
        // white against the body colour.
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawRect(12, 24, 16, 10);
      },
      [](QPainter& p, const QColor& c) {  // previous volume
        Book(p, c, QRectF(18, 8, 16, 24));
        // The arrow spans x 3 to 15, clear of the book, which starts at 18.
        Triangle(p, c, true, 3);
      },
      [](QPainter& p, const QColor& c) { Triangle(p, c, true, 13); },   // previous page
      [](QPainter& p, const QColor& c) { Triangle(p, c, false, 15); },  // next page
      [](QPainter& p, const QColor& c) {                                // next volume
        Book(p, c, QRectF(6, 8, 16, 24));
        // Mirrors the previous-volume picture: the book spans x 6 to 22 and the arrow x 25 to 37.
        Triangle(p, c, false, 25);
      },
      [](QPainter& p, const QColor& c) {  // previous search hit
        Magnifier(p, c);
        QPainterPath path;
        // The apex points up at (31, 4) for the earlier hit; the next-hit picture flips the
        // triangle to point down.
        path.moveTo(31, 4);
        path.lineTo(37, 12);
        path.lineTo(25, 12);
        path.closeSubpath();
        p.fillPath(path, c);
      },
      [](QPainter& p, const QColor& c) {  // next search hit
        Magnifier(p, c);
        QPainterPath path;
        path.moveTo(31, 14);
        path.lineTo(37, 6);
        path.lineTo(25, 6);
        path.closeSubpath();
        p.fillPath(path, c);
      },
      [](QPainter& p, const QColor& c) {  // information
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        // A ring of radius 13 fills most of the 40 x 40 cell; the dot above and the bar from y 17
        // to 28 form the mark inside it.
        p.drawEllipse(QPointF(20, 20), 13, 13);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(20, 12.5), 2.2, 2.2);
        p.drawRoundedRect(QRectF(18, 17, 4, 11), 1, 1);
      },
  };
}

// The strip: pictures drawn with antialiasing on transparency, then put on
// the mask colour; partly covered pixels are blended over the bar colour.
QImage ButtonStrip(const QColor& colour) {
  const std::vector<Drawing> drawings = ButtonDrawings();
  // 400 pixels hold ten pictures of 40; a longer drawing list needs a wider strip.
  QImage strip(400, 40, QImage::Format_RGB32);
  // Partly covered pixels are blended over this colour, which lies about midway between the tool
  // bar gradient's end colours, EE E3 C8 against their mean EE E3 C9.
  const QColor behind(0xEE, 0xE3, 0xC8);
  for (size_t n = 0; n < drawings.size(); ++n) {
    QImage picture(40, 40, QImage::Format_ARGB32);
    // Starting from transparency lets the alpha channel show how much of each pixel the drawing
    // covered.
    picture.fill(Qt::transparent);
    {
      // The painter is closed at the end of this block, before the pixels are read back.
      QPainter p(&picture);
      p.setRenderHint(QPainter::Antialiasing);
      drawings[n](p, colour);
    }
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const QColor c = picture.pixelColor(x, y);
        QColor out = kMask;
        // Coverage below 96 of 255 becomes mask colour so faint antialiased edges leave no halo.
        // Stronger coverage is blended: ink at alpha 128 gives red 74 * 0.502 + 238 * 0.498, about
        // 155.
        if (c.alpha() >= 96) {
          const double a = c.alphaF();
          out = QColor(static_cast<int>(c.red() * a + behind.red() * (1 - a)),
                       static_cast<int>(c.green() * a + behind.green() * (1 - a)),
                       static_cast<int>(c.blue() * a + behind.blue() * (1 - a)));
        }
        strip.setPixelColor(static_cast<int>(n) * 40 + x, y, out);
      }
    }
  }
  return strip;
}

// With open, draws two pages meeting at x 10 with three red text lines on each; otherwise draws a
// blue cover with a pale label and pale page ticks along its left edge.
QImage BookPicture(bool open) {
  QImage image(20, 20, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (open) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0xFF, 0xFA, 0xEE));
    QPainterPath left, right;
    left.moveTo(10, 5);
    left.quadTo(6, 3, 1.5, 4);
    left.lineTo(1.5, 16);
    left.quadTo(6, 15, 10, 17);
    left.closeSubpath();
    right.moveTo(10, 5);
    right.quadTo(14, 3, 18.5, 4);
    right.lineTo(18.5, 16);
    right.quadTo(14, 15, 10, 17);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(kVermilion, 1));
    for (int y = 7; y <= 13; y += 3) {
      p.drawLine(QPointF(3.5, y), QPointF(8, y + 0.5));
      p.drawLine(QPointF(12, y + 0.5), QPointF(16.5, y));
    }
  } else {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(0x3C, 0x5A, 0x7A));
    p.drawRoundedRect(QRectF(3.5, 2.5, 13, 15), 1.5, 1.5);
    p.setBrush(QColor(0xF6, 0xEE, 0xD8));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(10, 4.5, 4, 9));
    p.setPen(QPen(QColor(0xF6, 0xEE, 0xD8), 1));
    for (int y = 5; y <= 15; y += 3) p.drawLine(QPointF(4, y), QPointF(6, y));
  }
  return image;
}

// Draws four states side by side, each in its own 32-pixel cell in the order listed below; next
// chooses which way the arrow points.
QImage PageButton(bool next) {
  QImage image(128, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // normal, pressed, hover, disabled
  const QColor faces[4] = {kPaper, kPaperDark, QColor(0xFB, 0xF3, 0xDF), QColor(0xE8, 0xE4, 0xDC)};
  const QColor marks[4] = {kInk, kInk, kVermilion, kGrey};
  for (int s = 0; s < 4; ++s) {
    // Each button face is a circle of 28 pixels, inset 2 pixels in cell s.
    const QRectF r(s * 32 + 2, 2, 28, 28);
    p.setPen(QPen(s == 3 ? kGrey : kInk, 1.2));
    p.setBrush(faces[s]);
    // The pressed state (s == 1) shifts both the circle and the arrow one pixel down and to the
    // right.
    p.drawEllipse(r.translated(s == 1 ? 1 : 0, s == 1 ? 1 : 0));
    QPainterPath arrow;
    // Gives the arrow's centre in the cell; for the hover state, s = 2, that is (80, 16).
    const double cx = s * 32 + 16 + (s == 1 ? 1 : 0), cy = 16 + (s == 1 ? 1 : 0);
    if (next) {
      // The arrow runs from a base at cx - 4 to its tip at cx + 5 and is 14 pixels tall; the else
      // branch mirrors it.
      arrow.moveTo(cx - 4, cy - 7);
      arrow.lineTo(cx + 5, cy);
      arrow.lineTo(cx - 4, cy + 7);
    } else {
      arrow.moveTo(cx + 4, cy - 7);
      arrow.lineTo(cx - 5, cy);
      arrow.lineTo(cx + 4, cy + 7);
    }
    arrow.closeSubpath();
    p.fillPath(arrow, marks[s]);
  }
  return image;
}

// Rounds the corners by 8 % of the width and sets a bold glyph at 62 % of the height, so the
// 52-pixel about seal gets a corner radius of 4.16 and a 32-pixel font.
void Seal(QPainter& p, const QRectF& r, const QString& text) {
  p.setPen(Qt::NoPen);
  p.setBrush(kVermilion);
  p.drawRoundedRect(r, r.width() * 0.08, r.width() * 0.08);
  p.setPen(QColor(0xFB, 0xF1, 0xE4));
  p.setFont(SerifFont(static_cast<int>(r.height() * 0.62), true));
  p.drawText(r, Qt::AlignCenter, text);
}

// The about picture: the title block above a rule, an empty panel below it
// where the about box writes the version, the licences and the data
// sources, and the hint to close it at the foot.
QImage AboutPicture() {
  QImage image(500, 350, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The corners lie about 320 pixels from the centre, inside the radius of 380, so they stop short
  // of the full dark colour.
  QRadialGradient glow(250, 150, 380);
  glow.setColorAt(0, QColor(0xFB, 0xF5, 0xE6));
  glow.setColorAt(1, kPaperDark);
  p.fillRect(image.rect(), glow);
  p.setPen(QPen(kInk, 2));
  p.setBrush(Qt::NoBrush);
  // The outer frame is 2 pixels wide and a hairline frame runs 6 pixels inside it.
  p.drawRect(12, 12, 476, 326);
  p.setPen(QPen(kInk, 0.8));
  p.drawRect(18, 18, 464, 314);
  p.setPen(kInk);
  p.setFont(SerifFont(30, true));
  p.drawText(QRect(34, 28, 300, 40), Qt::AlignLeft, "Morvane");
  p.setFont(SerifFont(20));
  p.drawText(QRect(34, 72, 320, 30), Qt::AlignLeft, QString::fromUtf8("古典漢籍 閲読・検索"));
  // Vertical text in ruled columns beside the seal.
  p.setPen(QPen(QColor(0xC9, 0xB5, 0x8A), 1));
  // Rules at x 356, 380 and 404 bound two columns of 24 pixels from y 26 to 112.
  for (int x = 356; x <= 404; x += 24) p.drawLine(x, 26, x, 112);
  p.setPen(kInk);
  // The whole proverb, 書山有路勤為徑, in two columns of four and three.
  p.setFont(SerifFont(14));
  const QString columns[] = {QString::fromUtf8("書山有路"), QString::fromUtf8("勤為徑")};
  // Column c = 0 goes in the right column (x 380) and c = 1 in the left (356), so the text reads
  // right to left; four characters of 20 pixels fill y 29 to 109.
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < columns[c].size(); ++i) {
      p.drawText(QRect(380 - c * 24, 29 + i * 20, 24, 20), Qt::AlignCenter, columns[c].mid(i, 1));
    }
  }
  Seal(p, QRectF(418, 40, 52, 52), QString::fromUtf8("墨"));
  p.setPen(QPen(kVermilion, 1.5));
  p.drawLine(30, 120, 470, 120);
  // The text panel.
  p.setPen(Qt::NoPen);
  // The panel is semi-transparent so the glow shows through, and it spans y 126 to 302, between
  // the red rule at 120 and the closing hint at 308.
  p.setBrush(QColor(0xFB, 0xF5, 0xE6, 200));
  p.drawRect(QRectF(26, 126, 448, 176));
  p.setPen(kGrey);
  p.setFont(SerifFont(13));
  p.drawText(QRect(30, 308, 440, 22), Qt::AlignCenter,
             QString::fromUtf8("クリックまたは Esc で閉じます"));
  return image;
}

// Draws once in a 48-unit space and scales by size / 48, so every size has the same layout; the
// scale is 1/3 at 16 and about 10.67 at 512.
QImage IconPicture(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size / 48.0;
  p.scale(s, s);
  p.setPen(QPen(kInk, 2));
  p.setBrush(QColor(0x3C, 0x5A, 0x7A));
  p.drawRoundedRect(QRectF(8, 4, 30, 40), 3, 3);
  p.setBrush(QColor(0xF6, 0xEE, 0xD8));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(24, 8, 9, 22));
  // The seal sits over the bottom right of the book and reaches 44 and 46 of the 48 units.
  Seal(p, QRectF(24, 28, 20, 18), QString::fromUtf8("墨"));
  return image;
}

// Draws a double arrow along y = 16 with a white outline. ArtworkCursor puts the hot spot at the
// picture's centre (16, 16), on that axis midway between the heads.
QImage CursorPicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(2, 16);
  arrow.lineTo(10, 8);
  arrow.lineTo(10, 13);
  arrow.lineTo(22, 13);
  arrow.lineTo(22, 8);
  arrow.lineTo(30, 16);
  arrow.lineTo(22, 24);
  arrow.lineTo(22, 19);
  arrow.lineTo(10, 19);
  arrow.lineTo(10, 24);
  arrow.closeSubpath();
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(kInk);
  p.drawPath(arrow);
  return image;
}

// The palette of the GIF files: 200 steps from ink to paper, 56 steps of
// vermilion from dark to light.
std::vector<uint32_t> GifPalette() {
  std::vector<uint32_t> palette;
  const QColor ink(0x1E, 0x14, 0x10);
  for (int i = 0; i < 200; ++i) {
    const double t = i / 199.0;
    const int r = static_cast<int>(ink.red() + (kPaper.red() - ink.red()) * t);
    const int g = static_cast<int>(ink.green() + (kPaper.green() - ink.green()) * t);
    const int b = static_cast<int>(ink.blue() + (kPaper.blue() - ink.blue()) * t);
    // Each entry is packed as 0xRRGGBB, the form WriteGif reads.
    palette.push_back(static_cast<uint32_t>((r << 16) | (g << 8) | b));
  }
  for (int i = 0; i < 56; ++i) {
    const double t = i / 55.0;
    const int r = static_cast<int>(0x70 + (0xF0 - 0x70) * t);
    const int g = static_cast<int>(0x18 + (0xA0 - 0x18) * t);
    const int b = static_cast<int>(0x10 + (0x90 - 0x10) * t);
    palette.push_back(static_cast<uint32_t>((r << 16) | (g << 8) | b));
  }
  return palette;
}

// Maps each pixel by its lightness, weighted 0.3, 0.59 and 0.11. Pixels whose red exceeds green by
// more than 60 go to the red range and all others to the ink-to-paper range.
std::vector<uint8_t> ToIndices(const QImage& image) {
  std::vector<uint8_t> indices;
  indices.reserve(static_cast<size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const double light = (c.red() * 0.3 + c.green() * 0.59 + c.blue() * 0.11) / 255.0;
      // For kVermilion the lightness is 0.367; divided by 0.8 that gives 0.459, and times 55 it
      // rounds to 25, so the index is 225.
      if (c.red() - c.green() > 60) {
        indices.push_back(
            static_cast<uint8_t>(200 + std::lround(std::clamp(light / 0.8, 0.0, 1.0) * 55)));
      } else {
        // The lightness of the GIF ink and of the paper bounds the grey range. kPaper has
        // lightness 0.916, above 0.910, so it clamps to 199, the exact kPaper entry; kInk gives t
        // = 0.151 and index 30.
        const double inkLight = 0x14 / 255.0, paperLight = 0xE8 / 255.0;
        const double t = std::clamp((light - inkLight) / (paperLight - inkLight), 0.0, 1.0);
        indices.push_back(static_cast<uint8_t>(std::lround(t * 199)));
      }
    }
  }
  return indices;
}

// The gradient runs dark, light, dark across the width; the rules at x 8 and 71 each sit 8 pixels
// in from their side.
QImage BackPicture() {
  QImage image(80, 477, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 80, 0);
  gradient.setColorAt(0, kPaperDark);
  gradient.setColorAt(0.5, kPaper);
  gradient.setColorAt(1, kPaperDark);
  p.fillRect(image.rect(), gradient);
  p.setPen(QColor(0xC9, 0xB5, 0x8A));
  p.drawLine(8, 0, 8, 477);
  p.drawLine(71, 0, 71, 477);
  return image;
}

// The start-up animation: a brush circle drawn stroke by stroke, then the
// title and the seal. Every frame says how to close it; the program's title
// stands under the circle once it is drawn.
std::vector<GifFrame> SplashFrames(int width, int height) {
  std::vector<GifFrame> frames;
  // The first 18 frames draw the circle and the next 8 fade in the text.
  constexpr int kCircleFrames = 18;
  constexpr int kTitleFrames = 8;
  for (int f = 0; f < kCircleFrames + kTitleFrames; ++f) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(kPaperDark, 2));
    p.drawRect(QRectF(4, 4, width - 8, height - 8));
    // sweep grows by 1/18 per frame: frame 0 draws the first 4 of 60 segments (k < 3.33), and
    // frame 17 and every later frame draw all 60.
    const double sweep = std::min(1.0, (f + 1) / static_cast<double>(kCircleFrames));
    const QRectF circle(width / 2.0 - 80, 22, 160, 160);
    for (int k = 0; k < 60 * sweep; ++k) {
      // Each segment starts 5.6 degrees after the previous one and spans 6, so neighbours overlap.
      // From 100 degrees the 60 segments cover about 336 degrees, leaving a gap, while the pen
      // thins from 13 to about 5.1 pixels. Qt measures these angles in sixteenths of a degree,
      // hence the * 16.
      const double angle = 100 + k * 5.6;
      const double thickness = 13 - 8 * (k / 60.0);
      p.setPen(QPen(QColor(0x1E, 0x14, 0x10), thickness, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(circle, static_cast<int>(angle * 16), static_cast<int>(6 * 16));
    }
    if (f >= kCircleFrames) {
      // t runs from 1/8 to 1 over frames 18 to 25 and sets the text's opacity; it reaches exactly
      // 1 only on the last frame, the only frame that gets the seal.
      const double t = (f - kCircleFrames + 1) / static_cast<double>(kTitleFrames);
      QColor ink(0x1E, 0x14, 0x10);
      ink.setAlphaF(t);
      p.setPen(ink);
      p.setFont(SerifFont(40, true));
      p.drawText(circle, Qt::AlignCenter, QString::fromUtf8("墨"));
      p.setFont(SerifFont(24, true));
      p.drawText(QRect(0, 192, width, 32), Qt::AlignCenter, "Morvane");
      p.setFont(SerifFont(14));
      p.drawText(QRect(0, 224, width, 22), Qt::AlignCenter, "Vellora--Quorrel(Morvane)");
      if (t >= 1.0) Seal(p, QRectF(width / 2.0 + 58, 150, 30, 30), QString::fromUtf8("閲"));
    }
    p.setPen(kGrey);
    p.setFont(SerifFont(13));
    p.drawText(QRect(0, height - 40, width, 22), Qt::AlignCenter,
               QString::fromUtf8("クリックするかキーを押すと閉じます"));
    // The painter must end before ToIndices reads the pixels.
    p.end();
    // Each frame shows for 8 centiseconds; the last holds for 3 seconds before the animation
    // loops.
    frames.push_back({ToIndices(image), f == kCircleFrames + kTitleFrames - 1 ? 300 : 8});
  }
  return frames;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A QGuiApplication must exist before QFont and text drawing can be used.
  QGuiApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: morvane-artgen FOLDER\n");
    return 2;
  }
  // The trailing slash lets each file name be appended directly.
  const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
  Check(ToolBarBackground().save(folder + "bmp171.bmp"), "bmp171.bmp");
  Check(ButtonStrip(kInk).save(folder + "bmp172.bmp"), "bmp172.bmp");
  Check(ButtonStrip(kGrey).save(folder + "bmp173.bmp"), "bmp173.bmp");
  Check(ButtonStrip(kVermilion).save(folder + "bmp174.bmp"), "bmp174.bmp");
  Check(BookPicture(true).save(folder + "bmp159.png"), "bmp159.png");
  Check(BookPicture(false).save(folder + "bmp160.png"), "bmp160.png");
  Check(PageButton(false).save(folder + "bmp184.png"), "bmp184.png");
  Check(PageButton(true).save(folder + "bmp185.png"), "bmp185.png");
  Check(AboutPicture().save(folder + "bmp168.bmp"), "bmp168.bmp");
  Check(IconPicture(48).save(folder + "icon128.png"), "icon128.png");
  Check(IconPicture(16).save(folder + "icon143.png"), "icon143.png");
  // The icons subfolder has to exist before anything is saved into it.
  QDir(folder).mkpath("icons");
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const QString name = QString("icons/morvane-%1.png").arg(size);
    Check(IconPicture(size).save(folder + name), name);
  }
  Check(CursorPicture().save(folder + "cursor149.png"), "cursor149.png");
  // Both GIF files share this one palette.
  const std::vector<uint32_t> palette = GifPalette();
  const QImage back = BackPicture();
  // A single frame with delay 0, so WriteGif adds no loop block.
  Check(WriteGif((folder + "Back.gif").toStdString(), back.width(), back.height(), palette,
                 {{ToIndices(back), 0}}),
        "Back.gif");
  Check(WriteGif((folder + "main.gif").toStdString(), 480, 300, palette, SplashFrames(480, 300)),
        "main.gif");
  return 0;
}
