/*
 * Checks that CReaderSettings keeps the three reading layers in an INI file, so a new instance on
 * the same file reads back what was set and synced. It also checks that a word, a number and a
 * list written raw under the View keys make Layers() return the default ReadingLayers.
 */
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "views/readersettings.h"

namespace {

TEST(ReadingLayersSettings, KeptAcrossRestartsAndUnusableValuesReadAsDefaults) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("s.ini");
  {
    const CReaderSettings fresh(ini);
    EXPECT_EQ(fresh.Layers(), ReadingLayers{});
  }
  for (const ReadingLayers& layers :
       {ReadingLayers{true, false, false}, ReadingLayers{false, true, false},
        ReadingLayers{true, true, true}}) {
    {
      CReaderSettings settings(ini);
      settings.SetLayers(layers);
      settings.Sync();
    }
    EXPECT_EQ(CReaderSettings(ini).Layers(), layers);
  }
  {
    QSettings raw(ini, QSettings::IniFormat);
    raw.setValue("View/Vertical", "yes");
    raw.setValue("View/Punctuation", 0);
    raw.setValue("View/Annotations", QStringList{"false", "true"});
  }
  EXPECT_EQ(CReaderSettings(ini).Layers(), ReadingLayers{});
}

}  // namespace
