// CKeywordField: the one-line keyword entry of the search page, with the
// keyword page's look: a serif Chinese font of 14 pixels ("Simsun (Founder
// Extended)" where installed), 27 pixels high, text "#666666" on "#ECE9D8".
// Its text is read when a search starts; Enter reaches the form first. The
// keywords searched last drop down from the arrow at its right end (or with
// Alt+Down); choosing one puts it into the field.
#pragma once

#include <optional>
#include <string>

#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QStringListModel;

class CKeywordField : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kFontPixels = 14;
  static constexpr int kHeight = 27;

  explicit CKeywordField(QWidget* parent = nullptr);

  // The field's value as the search reads it.
  std::optional<std::u16string> Value() const;

  // The keywords of the drop-down, newest first.
  void SetRecentKeywords(const QStringList& keywords);
  QStringList RecentKeywords() const;
  // Opens the drop-down (nothing when it is empty).
  void ShowRecentKeywords();
  QCompleter* Recent() const { return recent_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QStringListModel* keywords_ = nullptr;
  QCompleter* recent_ = nullptr;
};
