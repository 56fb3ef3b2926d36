#pragma once
// Per-user settings of the station (organisation "BRK", application "BRK Kestova"),
// one section per window; window places are kept in twips.
#include <QRect>
#include <QSettings>
#include <QString>
#include <memory>

class QWidget;
class QMdiArea;

namespace settings {
// Closes with the file written and readable by its owner alone: it holds the pass phrase.
struct Closer {
    void operator()(QSettings* s) const;
};
using Handle = std::unique_ptr<QSettings, Closer>;
Handle open();

QString text(const QString& section, const QString& key, const QString& def = QString());
void setText(const QString& section, const QString& key, const QString& value);

// Place of a window in twips; a missing key takes its default. The defaults centre a window of
// the given size in the client area of the main window.
struct Place { double left, top, width, height; };
Place readPlace(const QString& section, double defWidthTw, double defHeightTw, const QSize& clientPx);
void writePlace(const QString& section, const QRect& geometryPx);
// Puts a window at a place inside the area it is a child window of (the main window's client
// area): never smaller than what its contents need, a window grown for them keeping the place's
// centre; never larger than the area unless its contents need it; moved in from the area's
// edges as far as it can be. A place stored under another font size comes back scaled with it,
// so it may no longer fit as it was.
void applyPlace(QWidget& w, const Place& p);
// A window's rectangle moved into the client area as far as it goes, its left and top edges first.
QRect inside(QRect r, const QSize& clientPx);

// The pass phrase the cipher keys its lines from; every station sharing files uses the same.
QString passPhrase();
}  // namespace settings
