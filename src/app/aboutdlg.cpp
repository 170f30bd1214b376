#include "app/aboutdlg.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "resources/artwork.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* picture = new QLabel(this);
  picture->setPixmap(ArtworkPixmap(kBitmapAbout));
  // The picture lets the mouse through to the dialog.
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(picture);
  setFixedSize(500, 350);
}

void CAboutDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    accept();
    return;
  }
  QDialog::mouseReleaseEvent(event);
}
