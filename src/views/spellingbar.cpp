/*
 * A label that renders spelling pieces as rich text, with each counted spelling as a link whose
 * href is its index. Activating a link emits spellingClicked with that index.
 */
#include "views/spellingbar.h"

CSpellingBar::CSpellingBar(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setToolTip(
      QStringLiteral("異体字の表記ごとの頁数。クリックでその表記の頁だけを一覧に、"
                     "もう一度クリックで全部に戻します。"));
  connect(this, &QLabel::linkActivated, this,
          [this](const QString& link) { emit spellingClicked(link.toInt()); });
}

// Text is HTML-escaped, and a narrowed value that no piece carries, such as -1, bolds nothing.
void CSpellingBar::ShowSpellings(const std::vector<SpellingPiece>& pieces, int narrowed) {
  empty_ = pieces.empty();
  QString html;
  for (const SpellingPiece& piece : pieces) {
    const QString text = QString::fromStdU16String(piece.text).toHtmlEscaped();
    if (piece.spelling < 0) {
      html += text;
    } else {
      const QString link = QStringLiteral("<a href=\"%1\" style=\"text-decoration:none\">%2</a>")
                               .arg(piece.spelling)
                               .arg(text);
      html +=
          piece.spelling == narrowed ? QStringLiteral("<b>") + link + QStringLiteral("</b>") : link;
    }
  }
  setText(html);
}
