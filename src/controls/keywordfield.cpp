/*
 * Sets up the keyword line edit with its fixed font, height and colours. It ties a string-list
 * model of recent keywords to a completer that serves only as a drop-down. The trailing arrow
 * action, Alt+Down and ShowRecentKeywords open that drop-down, and a chosen entry replaces the
 * field's text.
 */
#include "controls/keywordfield.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QStringList>
#include <QStringListModel>
#include <QStyle>

CKeywordField::CKeywordField(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("textfield"));
  QFont font;
  // The keyword page's family first, then serif faces that carry traditional
  // Chinese shapes, then whatever serif face the system offers.
  font.setFamilies({QStringLiteral("Simsun (Founder Extended)"), QStringLiteral("SimSun"),
                    QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Noto Serif CJK JP"), QStringLiteral("AR PL UMing TW")});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(kFontPixels);
  setFont(font);
  setFixedHeight(kHeight);
  QPalette colours = palette();
  // The three colour groups get the same colours, so the field looks alike when focused, unfocused
  // and disabled.
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, QColor(0xEC, 0xE9, 0xD8));
    colours.setColor(group, QPalette::Window, QColor(0xEC, 0xE9, 0xD8));
    colours.setColor(group, QPalette::Text, QColor(0x66, 0x66, 0x66));
  }
  setPalette(colours);
  setAutoFillBackground(true);
  setAttribute(Qt::WA_InputMethodEnabled, true);

  keywords_ = new QStringListModel(this);
  recent_ = new QCompleter(keywords_, this);
  // Unfiltered popup mode lists every stored keyword whatever is typed; ShowRecentKeywords also
  // clears the prefix before it opens the list.
  recent_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  recent_->setMaxVisibleItems(20);
  recent_->setWidget(this);
  connect(recent_, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& keyword) { setText(keyword); });
  QAction* arrow =
      addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  arrow->setToolTip(QStringLiteral("最近の検索語"));
  connect(arrow, &QAction::triggered, this, &CKeywordField::ShowRecentKeywords);
}

void CKeywordField::SetRecentKeywords(const QStringList& keywords) {
  keywords_->setStringList(keywords);
}

QStringList CKeywordField::RecentKeywords() const { return keywords_->stringList(); }

void CKeywordField::ShowRecentKeywords() {
  if (keywords_->rowCount() == 0) return;
  recent_->setCompletionPrefix(QString());
  // complete(rect()) places the popup along the whole field.
  recent_->complete(rect());
}

void CKeywordField::keyPressEvent(QKeyEvent* event) {
  // Only Alt+Down with no other modifier opens the list; every other key, Down alone included,
  // goes to the line edit.
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
    ShowRecentKeywords();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

std::optional<std::u16string> CKeywordField::Value() const { return text().toStdU16String(); }
