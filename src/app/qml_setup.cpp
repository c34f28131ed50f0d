#include "app/qml_setup.h"

#include <QQmlEngine>

namespace ombla {

void prepareQmlEngine(QQmlEngine& engine)
{
    // Qt 6.4 puts the module's qmldir at qrc:/Ombla; the engine does not
    // look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace ombla
