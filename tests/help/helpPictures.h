#pragma once
// Saving a window as a small help picture: grabbed, narrowed to a width a help page shows
// whole, and written as a compressed PNG.
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdio>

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

inline bool save(const QImage& grabbed, const QString& name, int maxWidth = 760) {
    QImage img = grabbed.convertToFormat(QImage::Format_RGB32);
    if (img.width() > maxWidth) img = img.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    // Few colours: a palette picture is a fraction of the size of a true-colour one.
    const QImage small = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::PreferDither);
    const QString path = QDir(outputFolder()).filePath(name + QStringLiteral(".png"));
    const bool ok = small.save(path, "PNG", 0);
    std::fprintf(stderr, "%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), small.width(), small.height());
    return ok;
}

inline bool save(QWidget* w, const QString& name, int maxWidth = 760) {
    if (!w) {
        std::fprintf(stderr, "FAILED %s: no window\n", qPrintable(name));
        return false;
    }
    return save(w->grab().toImage(), name, maxWidth);
}

}  // namespace helppics
