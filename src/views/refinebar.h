// The search page's row of sharper questions, under the range: 除外語 (pages
// holding one of its words are dropped), 除外句 (a hit that is part of one of
// these longer phrases is not counted: 舍利 but not 舍利弗), the button
// "結果内検索" (the keyword searched among the current result's pages) and
// "分布" (the distribution window). The left form places it and reads it.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

class CRefineBar : public QWidget {
  Q_OBJECT

 public:
  explicit CRefineBar(QWidget* parent = nullptr);
  // The height the bar needs: two rows.
  static constexpr int kHeight = 52;

  QString ExcludedWords() const;
  QString NotPartOfWords() const;
  QLineEdit* ExcludedField() const { return excluded_; }
  QLineEdit* NotPartOfField() const { return notPartOf_; }
  QPushButton* WithinButton() const { return within_; }
  QPushButton* DistributionButton() const { return distribution_; }

 signals:
  void searchWithinRequested();
  void distributionRequested();

 private:
  QLineEdit* excluded_ = nullptr;
  QLineEdit* notPartOf_ = nullptr;
  QPushButton* within_ = nullptr;
  QPushButton* distribution_ = nullptr;
};
