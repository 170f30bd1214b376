/*
 * Checks a collection folder under a window-modal progress dialog and reports the outcome in one
 * message box.
 */
#include "app/collectioncheck.h"

#include <QApplication>
#include <QProgressDialog>
#include <QString>

#include "index/buildstamp.h"
#include "support/messagebox.h"

// One of three texts: the check could not run (with its error), nothing changed, or damage with
// one line per damaged file.
QString CollectionCheckMessage(bool compared, const std::vector<CollectionDamage>& damage,
                               const std::string& error) {
  if (!compared) {
    return QStringLiteral("データを検査できませんでした。\n") + QString::fromStdString(error);
  }
  if (damage.empty()) return QStringLiteral("データは作成されたときのままです。");
  QString text = QStringLiteral("データが壊れています。");
  for (const CollectionDamage& found : damage) {
    text += QStringLiteral("\n壊れたファイル: ") + QString::fromStdString(DescribeDamage(found));
  }
  return text;
}

void CheckCollection(QWidget* parent, const std::filesystem::path& folder) {
  // The null cancel text leaves the dialog without a cancel button.
  QProgressDialog progress(QStringLiteral("データを検査しています…"), QString(), 0, 1000, parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  std::vector<CollectionDamage> damage;
  std::string error;
  const bool compared =
      VerifyCollection(folder, damage, error, [&progress](uint64_t done, uint64_t total) {
        // Progress is scaled to 0..1000 for the dialog's int range: 3 of 6 units gives 500; a
        // total of 0 shows it full.
        progress.setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
        QApplication::processEvents();
      });
  progress.reset();
  ShowMessage(parent, CollectionCheckMessage(compared, damage, error));
}
