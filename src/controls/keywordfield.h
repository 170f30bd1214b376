// CKeywordField: the one-line keyword entry of the search page, with the
// keyword page's look: a serif Chinese font of 14 pixels ("Simsun (Founder
// Extended)" where installed), 27 pixels high, text "#666666" on "#ECE9D8".
// Its text is read when a search starts; Enter reaches the form first.
#pragma once

#include <optional>
#include <string>

#include <QLineEdit>

class CKeywordField : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kFontPixels = 14;
  static constexpr int kHeight = 27;

  explicit CKeywordField(QWidget* parent = nullptr);

  // The field's value as the search reads it.
  std::optional<std::u16string> Value() const;
};
