#include "app/quietstart.h"

#include <cstring>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

// What Qt WebEngine and the platform plugins say on every normal start: the
// graphics context report, the sandbox note for the superuser, the missing
// runtime folder and size-hint notes of platforms without a window manager.
constexpr const char* kStartNoise[] = {
    "Sandboxing disabled by user",
    "WebEngineContext used before QtWebEngineCore::initialize()",
    "QStandardPaths: XDG_RUNTIME_DIR not set",
    "This plugin does not support",
    "No suitable graphics backend found",
};

bool IsStartNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return true;
  if (type != QtWarningMsg) return false;
  if (context.category != nullptr && std::strncmp(context.category, "qt.webengine", 12) == 0) {
    return true;
  }
  for (const char* noise : kStartNoise) {
    if (text.startsWith(QLatin1String(noise))) return true;
  }
  return false;
}

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (IsStartNoise(type, context, text)) return;
  if (previousHandler != nullptr) previousHandler(type, context, text);
}

// Adds text to the environment variable name, separated by separator.
void AppendToVariable(const char* name, const QByteArray& text, char separator) {
  QByteArray value = qgetenv(name);
  if (value.contains(text)) return;
  if (!value.isEmpty()) value += separator;
  value += text;
  qputenv(name, value);
}

}  // namespace

bool WantsVerbose(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], "--verbose") == 0) return true;
  }
  return false;
}

void PrepareLogging(bool verbose) {
  if (verbose) {
    AppendToVariable("QT_LOGGING_RULES", "qt.webenginecontext.debug=true", ';');
    AppendToVariable("QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging=stderr", ' ');
    return;
  }
  // Chromium: only errors that end a process still show (level 3 is fatal).
  AppendToVariable("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3", ' ');
  previousHandler = qInstallMessageHandler(QuietHandler);
}
