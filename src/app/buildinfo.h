// Facts fixed when the program was built: its version and the source
// checkout it was built from (where the help page, the artwork and the demo
// collection are found while the program runs from its build folder).
#pragma once

#include <QString>

QString ProgramVersion();
// The source checkout's folder; it may no longer exist.
QString SourceFolder();
