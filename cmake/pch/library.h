// The library headers nearly every source of the app and its tests
// includes, parsed once per target instead of once per unity batch. Only
// headers from outside the tree belong here: one of ours would rebuild a
// whole target whenever it changed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
