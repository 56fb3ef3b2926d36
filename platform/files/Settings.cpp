/*
 * Keeps settings through short-lived handles, each synced and closed by Closer at the end of the
 * call that opened it, and restores window places. Places are stored in twips: readPlace fills
 * gaps with centred defaults, and applyPlace converts to pixels, settles the size and then has
 * inside() settle the position.
 */
#include "platform/files/Settings.h"

#include "platform/widgets/Twips.h"

#include <QFile>
#include <QWidget>

#include <algorithm>

namespace settings {
void Closer::operator()(QSettings* s) const {
    // Synced first, so that a file created by this write is there when its permissions are set.
    s->sync();
    QFile f(s->fileName());
    if (f.exists()) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    delete s;
}

Handle open() {
    return Handle(new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("BRK"), QStringLiteral("BRK Kestova")));
}

namespace {
// Sections are named "History\digiView" in the registry's way; QSettings nests with "/".
QString keyOf(const QString& section, const QString& key) {
    // Section "History\digiView" with key "MainLeft" gives "History/digiView/MainLeft".
    QString k = section + QLatin1Char('/') + key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k;
}
}  // namespace

QString text(const QString& section, const QString& key, const QString& def) {
    auto s = open();
    return s->value(keyOf(section, key), def).toString();
}

void setText(const QString& section, const QString& key, const QString& value) {
    auto s = open();
    s->setValue(keyOf(section, key), value);
}

// Text that is missing or does not parse as a number gives `def`, so a damaged entry acts like an
// absent one.
static double number(const QString& section, const QString& key, double def) {
    bool ok = false;
    const double v = text(section, key).toDouble(&ok);
    return ok ? v : def;
}

Place readPlace(const QString& section, double defWidthTw, double defHeightTw, const QSize& clientPx) {
    const double cw = twips::fromPx(clientPx.width()), ch = twips::fromPx(clientPx.height());
    Place p;
    // A client area 12000 twips wide and a default width of 8000 give a left edge of 2000.
    p.left = number(section, QStringLiteral("MainLeft"), (cw - defWidthTw) / 2);
    p.top = number(section, QStringLiteral("MainTop"), (ch - defHeightTw) / 2);
    p.width = number(section, QStringLiteral("MainWidth"), defWidthTw);
    p.height = number(section, QStringLiteral("MainHeight"), defHeightTw);
    return p;
}

void writePlace(const QString& section, const QRect& g) {
    auto s = open();
    s->setValue(keyOf(section, QStringLiteral("MainLeft")), twips::text(g.left()));
    s->setValue(keyOf(section, QStringLiteral("MainTop")), twips::text(g.top()));
    s->setValue(keyOf(section, QStringLiteral("MainWidth")), twips::text(g.width()));
    s->setValue(keyOf(section, QStringLiteral("MainHeight")), twips::text(g.height()));
}

QRect inside(QRect r, const QSize& client) {
    if (client.isEmpty()) {
        // A top-level window keeps its title bar on the screen's origin side.
        r.moveTo(std::max(0, r.left()), std::max(0, r.top()));
        return r;
    }
    // In an area 800 wide, a window 300 wide at 700 moves to 500. One 900 wide would get -100,
    // which the outer max turns into 0, so its left edge stays in view.
    r.moveLeft(std::max(0, std::min(r.left(), client.width() - r.width())));
    r.moveTop(std::max(0, std::min(r.top(), client.height() - r.height())));
    return r;
}

void applyPlace(QWidget& w, const Place& p) {
    // An empty size stands for a top-level window: no upper bound on its size, and inside() only
    // keeps its position from going negative.
    const QSize client = w.parentWidget() && !w.isWindow() ? w.parentWidget()->size() : QSize();
    QRect r(twips::toPx(p.left), twips::toPx(p.top), twips::toPx(p.width), twips::toPx(p.height));
    QSize size = r.size();
    if (!client.isEmpty()) size = size.boundedTo(client);
    // Comes after the bound to the area, so the minimum sizes win where the two conflict.
    size = size.expandedTo(w.minimumSizeHint()).expandedTo(w.minimumSize());
    if (size != r.size()) {
        // Shifts by half the change to keep the centre: 200 wide at 100, grown to 260, moves to
        // 70, and the centre stays at 200.
        r.translate(-(size.width() - r.width()) / 2, -(size.height() - r.height()) / 2);
        r.setSize(size);
    }
    w.setGeometry(inside(r, client));
}

QString passPhrase() {
    auto s = open();
    const QString key = QStringLiteral("Cipher/PassPhrase");
    // Only an absent key gets the default, which is stored as well as returned; an existing value
    // is left alone.
    if (!s->contains(key)) s->setValue(key, QStringLiteral("quart"));
    return s->value(key).toString();
}
}  // namespace settings
