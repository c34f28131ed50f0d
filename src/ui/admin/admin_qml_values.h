#pragma once

// How the admin views' C++ reads what QML hands back, and reaches the
// registry and the API client of the running app.

#include "account/api_entries.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QJSValue>
#include <QList>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla::adminqml {

inline QDateTime wallNow()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs());
}

inline reg::Registry* registry()
{
    return reg::Registry::current();
}

inline std::shared_ptr<OmblaApi> api()
{
    auto* r = registry();
    return r ? r->read(apiProvider) : nullptr;
}

// A value QML hands back, unwrapped from a script value.
inline QVariant plainValue(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant()
                                                               : value;
}

// A record QML hands back; a default one for anything else.
template <typename T> T gadgetOf(const QVariant& value)
{
    const QVariant v = plainValue(value);
    return v.metaType() == QMetaType::fromType<T>() ? v.value<T>() : T{};
}

// A list the views hand back: the entry's own list, or its items one by
// one once QML has made it an array.
template <typename T> QList<T> listOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<T>>())
        return value.value<QList<T>>();
    QVariant v = value;
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    QList<T> out;
    for (const QVariant& item : v.toList())
        if (item.metaType() == QMetaType::fromType<T>())
            out << item.value<T>();
    return out;
}

template <typename T> QVariantList variantList(const QList<T>& items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const auto& item : items)
        out << QVariant::fromValue(item);
    return out;
}

// [{label, value}] of a drop-down's choices, in order.
template <typename T> QVariantList choiceList(const QList<std::pair<QString, T>>& choices)
{
    QVariantList out;
    for (const auto& [label, value] : choices)
        out << QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    return out;
}

// A record the views hand back as they got it; none for anything else.
template <typename T> std::optional<T> recordOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

template <typename T> std::optional<T> optionalOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.value<T>();
}

inline std::optional<QString> optionalText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A whole number from QML, none for undefined or null.
inline std::optional<qint64> optionalId(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return qint64(value.toDouble());
}

// A write's outcome as the views await it: true on success.
inline QCoro::Task<QVariant> asVariant(QCoro::Task<bool> task)
{
    const bool ok = co_await std::move(task);
    co_return QVariant(ok);
}

// The answer of a write that could not start (no app running).
inline QCoro::Task<QVariant> refused()
{
    co_return QVariant(false);
}

} // namespace ombla::adminqml
