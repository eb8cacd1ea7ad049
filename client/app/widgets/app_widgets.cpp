#include "widgets/app_widgets.h"

#include <QTextBoundaryFinder>

namespace widgets {
QString initialOf(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return upperCase(name.left(end > 0 ? end : name.size()));
}

// QString::toUpper applies the Unicode default mapping, the same on every machine and in every
// locale (i -> I, ö -> Ö, ß -> SS); the Turkish rule would turn i into İ.
QString upperCase(const QString &text) {
    return text.toUpper();
}
} // namespace widgets
