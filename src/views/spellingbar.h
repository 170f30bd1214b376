// The line under the search summary that shows, after a variant search, each
// spelling searched with the pages that hold it (経 → 經 3,193 · 経 0 · 经
// 12). A click on a spelling asks for the list to be narrowed to it; the
// spelling that narrows the list is shown bold.
#pragma once

#include <QLabel>

#include <vector>

#include "views/spellingline.h"

class CSpellingBar : public QLabel {
  Q_OBJECT

 public:
  explicit CSpellingBar(QWidget* parent = nullptr);
  // Shows the pieces (empty: nothing, and the bar has nothing to place).
  void ShowSpellings(const std::vector<SpellingPiece>& pieces, int narrowed);
  bool HasSpellings() const { return !empty_; }

 signals:
  // The index of the spelling clicked (SpellingPiece::spelling).
  void spellingClicked(int spelling);

 private:
  bool empty_ = true;
};
