#pragma once
// Saving a window as a small help picture: grabbed, narrowed to a width a help page shows
// whole, and written as a compressed PNG. A picture that would show a scratch folder of the
// picture run is refused: an operator never sees one.
#include <QAbstractItemView>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace helppics {

// The folder the pictures go to; empty when the variable is not set.
inline QString outputFolder() { return QString::fromLocal8Bit(qgetenv("KESTOVA_HELP_PICTURES")); }

// Makes the output folder; false, with the reason on stderr, when the variable is not set.
inline bool makeOutputFolder() {
    if (outputFolder().isEmpty()) {
        std::fprintf(stderr, "Set KESTOVA_HELP_PICTURES to the folder for the pictures.\n");
        return false;
    }
    return QDir().mkpath(outputFolder());
}

// Folders of the picture run itself (QTemporaryDir's, /tmp), set by the program.
inline QStringList& scratchFolders() {
    static QStringList folders{QStringLiteral("/tmp/"), QStringLiteral("qt_temp-")};
    return folders;
}

inline bool showsScratch(const QString& text) {
    for (const QString& f : scratchFolders())
        if (!f.isEmpty() && text.contains(f)) return true;
    return false;
}

// The first visible text of the window that names a scratch folder; empty when none does.
inline QString scratchText(QWidget* w) {
    if (showsScratch(w->windowTitle())) return w->windowTitle();
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w)) continue;
        QString t;
        if (auto* l = qobject_cast<QLabel*>(c)) t = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(c)) t = e->text();
        else if (auto* s = qobject_cast<QStatusBar*>(c)) t = s->currentMessage();
        if (showsScratch(t) || showsScratch(c->windowTitle())) return t.isEmpty() ? c->windowTitle() : t;
        if (auto* v = qobject_cast<QAbstractItemView*>(c); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            for (int r = 0; r < std::min(m->rowCount(), 500); ++r)
                for (int col = 0; col < m->columnCount(); ++col)
                    if (const QString cell = m->index(r, col).data().toString(); showsScratch(cell)) return cell;
        }
    }
    return {};
}

inline int& failures() {
    static int n = 0;
    return n;
}

inline bool save(const QImage& grabbed, const QString& name, int maxWidth = 760) {
    QImage img = grabbed.convertToFormat(QImage::Format_RGB32);
    if (img.width() > maxWidth) img = img.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    // Few colours: a palette picture is a fraction of the size of a true-colour one.
    const QImage small = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::PreferDither);
    const QString path = QDir(outputFolder()).filePath(name + QStringLiteral(".png"));
    const bool ok = small.save(path, "PNG", 0);
    if (!ok) ++failures();
    std::fprintf(stderr, "%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), small.width(), small.height());
    return ok;
}

// A numbered mark on a picture: the widget (or area of the window) it points at.
struct Callout {
    QWidget* target = nullptr;
    QRect area;  // in the window's coordinates, when there is no target
    int number = 0;
};

inline QImage grabChecked(QWidget* w, const QString& name) {
    if (const QString t = scratchText(w); !t.isEmpty()) {
        std::fprintf(stderr, "FAILED %s: shows a scratch folder: %s\n", qPrintable(name), qPrintable(t));
        ++failures();
        return {};
    }
    return w->grab().toImage();
}

inline bool save(QWidget* w, const QString& name, int maxWidth = 760, const std::vector<Callout>& callouts = {}) {
    if (!w) {
        std::fprintf(stderr, "FAILED %s: no window\n", qPrintable(name));
        ++failures();
        return false;
    }
    QImage img = grabChecked(w, name);
    if (img.isNull()) return false;
    if (!callouts.empty()) {
        // A white margin round the window takes the numbers, each just left of what it marks.
        const int d = 18, m = d + 2;
        QImage canvas(img.width() + 2 * m, img.height() + 2 * m, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.drawImage(m, m, img);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(12);
        p.setFont(f);
        const QColor mark(200, 0, 90);
        for (const Callout& c : callouts) {
            QRect r = c.target ? QRect(c.target->mapTo(w, QPoint(0, 0)), c.target->size()) : c.area;
            if (r.isEmpty()) continue;
            r.translate(m, m);
            p.setPen(QPen(mark, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(-1, -1, 1, 1));
            const QRect badge(r.left() + 2 - d, r.center().y() - d / 2, d, d);
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(mark);
            p.drawEllipse(badge);
            p.drawText(badge, Qt::AlignCenter, QString::number(c.number));
        }
        p.end();
        img = canvas;
    }
    return save(img, name, maxWidth);
}

}  // namespace helppics
