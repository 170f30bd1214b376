#include "controls/keywordfield.h"

#include <QFont>
#include <QPalette>
#include <QStringList>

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
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, QColor(0xEC, 0xE9, 0xD8));
    colours.setColor(group, QPalette::Window, QColor(0xEC, 0xE9, 0xD8));
    colours.setColor(group, QPalette::Text, QColor(0x66, 0x66, 0x66));
  }
  setPalette(colours);
  setAutoFillBackground(true);
  setAttribute(Qt::WA_InputMethodEnabled, true);
}

std::optional<std::u16string> CKeywordField::Value() const { return text().toStdU16String(); }
