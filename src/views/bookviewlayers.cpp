// The reading view's modes: vertical writing and the hidden layers
// (readinglayers.h), applied to each page as its document is created and to
// the page on screen when they change; and the sideways wheel of vertical
// writing.
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWheelEvent>

#include "support/timing.h"
#include "views/bookview.h"

namespace {
constexpr char kLayersScriptName[] = "morvane-reading-layers";
}  // namespace

void CBookView::SetLayers(const ReadingLayers& layers) {
  if (layers == layers_) return;
  layers_ = layers;
  const QString script = QString::fromStdString(ReadingLayersScript(layers));
  // Pages to come: before their first paint. The default modes need no
  // script, so that pages are then shown exactly as written.
  QWebEngineScriptCollection& scripts = page()->scripts();
  for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kLayersScriptName))) {
    scripts.remove(old);
  }
  if (!layers.IsDefault()) {
    QWebEngineScript creation;
    creation.setName(QString::fromLatin1(kLayersScriptName));
    creation.setWorldId(QWebEngineScript::ApplicationWorld);
    creation.setInjectionPoint(QWebEngineScript::DocumentCreation);
    creation.setRunsOnSubFrames(false);
    creation.setSourceCode(script);
    scripts.insert(creation);
  }
  // The page on screen.
  if (!ShowsPage()) return;
  CTiming::Begin("reading mode");
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [this, alive = alive_](const QVariant&) {
                          if (!*alive) return;
                          CTiming::Mark("applied");
                          CTiming::MarkNextPaint(this, "painted");
                          emit layersApplied();
                        });
}

bool CBookView::ScrollSideways(QObject* target, const QWheelEvent& wheel) {
  if (!layers_.vertical || !Contains(target)) return false;
  const QPoint angle = wheel.angleDelta();
  const QPoint pixels = wheel.pixelDelta();
  if (angle.y() == 0 && pixels.y() == 0) return false;
  // Down (a negative y) reads on, which in columns from right to left is
  // to the left: a positive x.
  // Posted: the page gets it once the event it stands for is consumed.
  QCoreApplication::postEvent(
      target,
      new QWheelEvent(wheel.position(), wheel.globalPosition(), QPoint(pixels.x() - pixels.y(), 0),
                      QPoint(angle.x() - angle.y(), 0), wheel.buttons(), wheel.modifiers(),
                      wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice()));
  return true;
}
