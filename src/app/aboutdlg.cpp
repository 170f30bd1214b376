/*
 * Builds the about box as one borderless dialog of fixed size: a label holding the about picture
 * fills it, and a child label with the rich-text about text sits on a fixed rectangle of that
 * picture. Both labels let the mouse through, so a left-button release anywhere reaches the dialog
 * and accepts it.
 */
#include "app/aboutdlg.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/buildinfo.h"
#include "support/titles.h"
#include "resources/artwork.h"

namespace {
// The empty panel of the about picture.
const QRect kTextPanel(34, 130, 432, 170);
}  // namespace

// The three arg values fill %1, %2 and %3 in order: the program title, the build's version and the
// Qt version the program runs with.
QString CAboutDlg::AboutText() {
  return QStringLiteral(
             "<p style='margin:0'><b>%1</b>　バージョン %2（Qt %3）</p>"
             "<p style='margin:5px 0 0 0'><b>使用しているもの</b><br>"
             "Qt 6・Qt WebEngine（GNU LGPL 第 3 版）、Chromium（BSD ほか）</p>"
             "<p style='margin:5px 0 0 0'><b>デモ集のデータ</b><br>"
             "本文：chinese-poetry（npm、MIT ライセンス、© 2016 JackeyGao）<br>"
             "注釈付きの本文：漢籍リポジトリ（Kanseki Repository）、CC BY-SA 4.0 "
             "creativecommons.org/licenses/by-sa/4.0/<br>"
             "異体字：Unicode の Unihan データベース（Debian の unicode-data）、"
             "Unicode ライセンス unicode.org/copyright.html</p>")
      .arg(QString::fromLatin1(kAppTitle), ProgramVersion(), QString::fromLatin1(qVersion()));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("picture168"));
  picture->setPixmap(ArtworkPixmap(kBitmapAbout));
  // The picture lets the mouse through to the dialog.
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(picture);
  // The text stands on the picture's panel.
  auto* text = new QLabel(AboutText(), picture);
  text->setObjectName(QStringLiteral("aboutText"));
  text->setWordWrap(true);
  text->setTextFormat(Qt::RichText);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setStyleSheet(QStringLiteral("color:#4A2E18; background:transparent; font-size:11px;"));
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The rectangle is in the picture's coordinates because the picture is the label's parent: x 34
  // to 466, y 130 to 300.
  text->setGeometry(kTextPanel);
  setFixedSize(500, 350);
}

// Releases of other buttons go on to QDialog's own handling.
void CAboutDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    accept();
    return;
  }
  QDialog::mouseReleaseEvent(event);
}
