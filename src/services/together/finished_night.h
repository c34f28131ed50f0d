#pragma once

// The evening a group just finished watching together, kept so the share
// offer for it can appear.

#include "registry/registry.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace ombla {

struct FinishedNight
{
    QString titleName;
    std::optional<qint64> year;
    std::optional<QString> poster;
    std::optional<double> runtimeS;
    QStringList partners;
    QDateTime at;

    static FinishedNight of(std::optional<double> runtimeS, QStringList partners,
                            std::optional<QString> poster, QString titleName, QDateTime at,
                            std::optional<qint64> year)
    {
        return FinishedNight{std::move(titleName), year,         std::move(poster), runtimeS,
                             std::move(partners),  std::move(at)};
    }
    bool operator==(const FinishedNight&) const = default;
};

// The last finished night of this run; none until one was wrapped.
class FinishedNightNotifier : public reg::StateHolder<std::optional<FinishedNight>>
{
    Q_OBJECT
public:
    std::optional<FinishedNight> build(reg::Ref&) override { return std::nullopt; }
    void wrapped(FinishedNight night) { setState(std::move(night)); }
};
extern const reg::StateProvider<FinishedNightNotifier> finishedNightProvider;

} // namespace ombla
