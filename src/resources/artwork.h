// The program's pictures by resource number: tool bar strips and background,
// book images, result-page buttons, the about picture, icons and the slider
// cursor. The pictures are drawn by resources/artgen and kept in
// resources/art; the program reads them from its compiled-in resources.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

inline constexpr int kIconMain = 128;
inline constexpr int kIconSmall = 143;
inline constexpr int kCursorSlider = 149;
inline constexpr int kBitmapOpenBook = 159;
inline constexpr int kBitmapClosedBook = 160;
inline constexpr int kBitmapAbout = 168;
inline constexpr int kBitmapToolBarBackground = 171;
inline constexpr int kBitmapToolBarNormal = 172;
inline constexpr int kBitmapToolBarDisabled = 173;
inline constexpr int kBitmapToolBarHot = 174;
inline constexpr int kBitmapPreviousPage = 184;
inline constexpr int kBitmapNextPage = 185;

// Registers the compiled-in pictures (done by every function below).
void InitArtworkResources();

// The resource path of a picture, empty for an unknown number.
QString ArtworkPath(int resourceNumber);
// The picture; a null image or pixmap when it is missing.
QImage ArtworkImage(int resourceNumber);
QPixmap ArtworkPixmap(int resourceNumber);
QIcon ArtworkIcon(int resourceNumber);
QCursor ArtworkCursor(int resourceNumber);
