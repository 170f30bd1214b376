/*
 * Maps the program's resource numbers to pictures compiled into its Qt resources, first to a
 * resource path and then to an image, pixmap, icon or cursor. Every lookup goes through
 * ArtworkPath, which first makes sure the resources are registered.
 */
#include "resources/artwork.h"

#include <QtGlobal>

void InitArtworkResources() {
  // The pictures are compiled into the reader's static library; registering
  // them here keeps the linker from leaving them out.
  static const bool registered = [] {
    Q_INIT_RESOURCE(reader);
    return true;
  }();
  (void)registered;
}

QString ArtworkPath(int resourceNumber) {
  InitArtworkResources();
  switch (resourceNumber) {
    case kIconMain:
    case kIconSmall:
      // arg puts the number into the name, so 128 gives :/art/icon128.png, the name artgen saves.
      return QStringLiteral(":/art/icon%1.png").arg(resourceNumber);
    case kCursorSlider:
      return QStringLiteral(":/art/cursor%1.png").arg(resourceNumber);
    case kBitmapOpenBook:
    case kBitmapClosedBook:
    case kBitmapPreviousPage:
    case kBitmapNextPage:
      return QStringLiteral(":/art/bmp%1.png").arg(resourceNumber);
    case kBitmapAbout:
    case kBitmapToolBarBackground:
    case kBitmapToolBarNormal:
    case kBitmapToolBarDisabled:
    case kBitmapToolBarHot:
      return QStringLiteral(":/art/bmp%1.bmp").arg(resourceNumber);
    default:
      return QString();
  }
}

QImage ArtworkImage(int resourceNumber) {
  const QString path = ArtworkPath(resourceNumber);
  return path.isEmpty() ? QImage() : QImage(path);
}

QPixmap ArtworkPixmap(int resourceNumber) {
  return QPixmap::fromImage(ArtworkImage(resourceNumber));
}

QIcon ArtworkIcon(int resourceNumber) { return QIcon(ArtworkPixmap(resourceNumber)); }

QCursor ArtworkCursor(int resourceNumber) {
  const QPixmap picture = ArtworkPixmap(resourceNumber);
  // A missing picture falls back to the standard arrow; otherwise the hot spot is the picture's
  // centre.
  if (picture.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(picture, picture.width() / 2, picture.height() / 2);
}
