/*
 * Build-time version and source folder; without build definitions, version "0" and no folder.
 */
#include "app/buildinfo.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "0"
#endif
#ifndef MORVANE_SOURCE_DIR
#define MORVANE_SOURCE_DIR ""
#endif

QString ProgramVersion() { return QStringLiteral(MORVANE_VERSION); }

QString SourceFolder() { return QString::fromUtf8(MORVANE_SOURCE_DIR); }
