#pragma once

// The evening a group just finished watching together, kept for a short
// while so the shell can offer a share picture of it.

#include "growth/share_cards.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

struct FinishedNight
{
    SessionShare share;
    // Only a path on the signed-in server ("/art/..."): a web address is
    // never fetched with the account's token.
    std::optional<QString> poster;

    // First names of the others, a length only for a runtime above 0, and
    // no poster picture yet.
    static FinishedNight of(std::optional<double> runtimeS, const QStringList& names,
                            const std::optional<QString>& poster, const QString& titleName,
                            const QDateTime& date, std::optional<qint64> year);
    bool operator==(const FinishedNight&) const = default;
};

// The night on offer; none at the start and once the offer has ended.
class FinishedNightNotifier : public reg::StateHolder<std::optional<FinishedNight>>
{
    Q_OBJECT
public:
    std::optional<FinishedNight> build(reg::Ref& ref) override
    {
        m_registry = &ref.registry();
        return std::nullopt;
    }
    // Counts one more good session, then offers this night in place of any
    // other still on offer.
    void wrapped(FinishedNight night);
    Q_INVOKABLE void dismiss() { setState(std::nullopt); }

private:
    reg::Registry* m_registry = nullptr;
};
extern const reg::StateProvider<FinishedNightNotifier> finishedNightProvider;

// The toast's words and the poster it shares, for the views.
class FinishedNightViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {headline: "Movie night with Ana · Heat", title, people, lengthSeconds
    // (or undefined), year (or undefined), date, poster (path or "")}; an
    // empty map for none.
    Q_INVOKABLE QVariantMap night(const QVariant& value) const;
    // The poster at width 500 through the artwork cache as a data address;
    // "" for no path, no cache or any failure.
    Q_INVOKABLE QCoro::QmlTask posterSource(const QString& path) const;
};

QCoro::Task<QString> loadSharePoster(QString path);

} // namespace ombla
