/*
 * Builds the two-row refine bar under the search range: two line edits for excluded words and
 * not-part-of phrases, and two buttons whose clicks are re-emitted as the bar's own signals. The
 * owning form reads the fields through the accessors; the bar itself neither splits nor checks
 * their text.
 */
#include "views/refinebar.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CRefineBar::CRefineBar(QWidget* parent) : QWidget(parent) {
  excluded_ = new QLineEdit(this);
  excluded_->setObjectName(QStringLiteral("excludedWords"));
  excluded_->setToolTip(QStringLiteral("この語のある頁を結果から除く（空白で区切って複数）"));
  notPartOf_ = new QLineEdit(this);
  notPartOf_->setObjectName(QStringLiteral("notPartOfWords"));
  notPartOf_->setToolTip(
      QStringLiteral("この長い語句の一部になっている当たりを数えない（例：舍利 に 舍利弗）"));
  within_ = new QPushButton(QStringLiteral("結果内検索"), this);
  within_->setObjectName(QStringLiteral("searchWithin"));
  within_->setToolTip(QStringLiteral("キーワードを今の結果の頁の中で検索する (Alt+← で戻る)"));
  distribution_ = new QPushButton(QStringLiteral("分布"), this);
  distribution_->setObjectName(QStringLiteral("showDistribution"));
  distribution_->setToolTip(QStringLiteral("結果の分類・書名・巻ごとの分布"));

  // Row 0 pairs each label with its field across four columns. Row 1 gives each button two
  // columns, so the buttons line up under the label-and-field pairs.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(4);
  layout->setVerticalSpacing(2);
  layout->addWidget(new QLabel(QStringLiteral("除外語"), this), 0, 0);
  layout->addWidget(excluded_, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("除外句"), this), 0, 2);
  layout->addWidget(notPartOf_, 0, 3);
  layout->addWidget(within_, 1, 0, 1, 2);
  layout->addWidget(distribution_, 1, 2, 1, 2);

  // Clicks are forwarded as signals so that listeners depend on the bar, not on its buttons.
  connect(within_, &QPushButton::clicked, this, &CRefineBar::searchWithinRequested);
  connect(distribution_, &QPushButton::clicked, this, &CRefineBar::distributionRequested);
}

// Returns the text as typed; splitting the words is left to whoever reads it.
QString CRefineBar::ExcludedWords() const { return excluded_->text(); }
QString CRefineBar::NotPartOfWords() const { return notPartOf_->text(); }
