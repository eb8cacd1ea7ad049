#include "core/engine_setup.h"

#include <QQmlEngine>

void prepareEngine(QQmlEngine &engine)
{
    // The module's QML files live under this resource prefix; Qt 6.4 does not search it by default.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}
