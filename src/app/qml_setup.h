#pragma once

class QQmlEngine;

namespace ombla {

// Import paths and engine settings shared by the app and the QML tests.
void prepareQmlEngine(QQmlEngine& engine);

} // namespace ombla
