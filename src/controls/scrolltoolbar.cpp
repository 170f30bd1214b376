/*
 * Builds the main tool bar from the ToolBarButtons id list. In that list, 0 marks a separator and
 * two slot ids stand for the page slider and the page box; every other id must get an action from
 * the caller. ButtonSlots maps the same list for CXToolBar's picture work. Slider moves reach
 * listeners only through pageSliderMoved, which HandOverSliderPosition emits once a move ends.
 */
#include "controls/scrolltoolbar.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "controls/xedit.h"
#include "controls/xsliderctrl.h"
#include "resources/artwork.h"
#include "resources/commands.h"

CSCrollToolBar::CSCrollToolBar(QWidget* parent) : CXToolBar(parent) {
  setObjectName(QStringLiteral("toolBar128"));
  setMovable(false);
  setFloatable(false);
  setContentsMargins(0, 0, 0, 0);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

std::vector<ToolBarSlot> CSCrollToolBar::ButtonSlots() const {
  std::vector<ToolBarSlot> buttonRow;
  // Only id 0 is a separator; the slider and page box slots count as buttons here.
  for (int id : ToolBarButtons()) buttonRow.push_back({id == 0});
  return buttonRow;
}

bool CSCrollToolBar::Create(const std::function<QAction*(int)>& actionFor) {
  SetButtonImageSize(kToolBarImageSize, kToolBarImageSize);
  SetBackgroundBitmap(kBitmapToolBarBackground);
  // 255,0,255 is the mask colour of the button pictures.
  LoadButtonImages(kToolBarImageCount, Rgb{255, 0, 255}, kBitmapToolBarNormal,
                   kBitmapToolBarDisabled, kBitmapToolBarHot);

  for (int id : ToolBarButtons()) {
    if (id == 0) {
      addSeparator();
      continue;
    }
    if (id == cmd::kPageSliderSlot) {
      pageSlider = new CXSliderCtrl(this);
      pageSlider->setObjectName(QStringLiteral("pageSlider"));
      pageSlider->setFixedWidth(kSliderWidth);
      pageSlider->setTickPosition(QSlider::TicksBelow);
      pageSlider->setFocusPolicy(Qt::StrongFocus);
      pageSlider->SetBackgroundBitmap(kBitmapToolBarBackground);
      pageSlider->setCursor(ArtworkCursor(kCursorSlider));
      // A range of 0..0 holds the slider at one position until a real range is set.
      pageSlider->setRange(0, 0);
      connect(pageSlider, &QSlider::sliderReleased, this, &CSCrollToolBar::HandOverSliderPosition);
      connect(pageSlider, &QAbstractSlider::actionTriggered, this, [this](int) {
        // A key, click or wheel move ends at once; the value is set after
        // this signal, so the hand-over runs next. A drag hands over at release.
        if (!pageSlider->isSliderDown()) {
          QTimer::singleShot(0, this, &CSCrollToolBar::HandOverSliderPosition);
        }
      });
      connect(pageSlider, &QSlider::sliderMoved, this, [this](int value) {
        QToolTip::showText(QCursor::pos(), QString::number(value), pageSlider);
      });
      addWidget(pageSlider);
      continue;
    }
    if (id == cmd::kPageBoxSlot) {
      pageBox = new CXEdit(this);
      pageBox->setObjectName(QStringLiteral("pageBox"));
      pageBox->setFixedWidth(kPageBoxWidth);
      pageBox->setReadOnly(true);
      // "%d/%d": the collection's number of pages, then the page shown.
      pageBox->setToolTip(
          QStringLiteral("データ集の総頁数／表示中の頁の番号。"
                         "頁へ移動は「一覧」→「頁へ移動…」（Ctrl+G）"));
      pageBox->SetBackgroundBitmap(kBitmapToolBarBackground);
      addWidget(pageBox);
      continue;
    }
    QAction* action = actionFor(id);
    // A missing action stops the layout midway: the buttons added so far stay, and no hit counter
    // is added.
    if (action == nullptr) return false;
    const CommandInfo* info = FindCommand(id);
    // A negative toolBarImage means the command has no picture, and the action keeps the icon it
    // had.
    if (info != nullptr && info->toolBarImage >= 0) {
      action->setIcon(ButtonIcon(info->toolBarImage));
      action->setIconVisibleInMenu(false);
    }
    addAction(action);
    // widgetForAction gives the button that addAction made; the command's tool tip is set on that
    // button rather than on the action.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
      button->setAutoRaise(true);
      if (info != nullptr && info->toolTip != nullptr) {
        button->setToolTip(QString::fromUtf8(info->toolTip));
      }
    }
  }
  // Added after every id, so the hit counter ends the row.
  hitCounter = new QLabel(this);
  hitCounter->setObjectName(QStringLiteral("hitCounter"));
  hitCounter->setMinimumWidth(kHitCounterWidth);
  hitCounter->setAlignment(Qt::AlignCenter);
  hitCounter->setToolTip(QStringLiteral("検索結果の頁の中の位置"));
  addWidget(hitCounter);
  return true;
}

void CSCrollToolBar::HandOverSliderPosition() {
  // Before Create has made the slider, nothing is emitted.
  if (pageSlider != nullptr) emit pageSliderMoved(pageSlider->value());
}
