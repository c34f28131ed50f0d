#pragma once

// The short phrases that name a group ("you both", "Everyone", hearts or
// popcorn), one line of several names, and shared-rank ordering.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace ombla::models {

// A couple reads romantic, any other group warm.
enum class GroupTone { romantic, warm };

struct GroupWords
{
    Q_GADGET
    Q_PROPERTY(qint64 count MEMBER count)
    Q_PROPERTY(QStringList names MEMBER names)
    Q_PROPERTY(bool romantic READ romantic)
    Q_PROPERTY(QString youAll READ youAll)
    Q_PROPERTY(QString allWant READ allWant)
    Q_PROPERTY(QString allFilter READ allFilter)
    Q_PROPERTY(QString heart READ heart)
    Q_PROPERTY(QString hearts READ hearts)
    Q_PROPERTY(QString sameBrain READ sameBrain)
public:
    // People in the group, the user included.
    qint64 count = 1;
    GroupTone tone = GroupTone::warm;
    // The other people's names (or label words), in order.
    QStringList names;

    bool romantic() const { return tone == GroupTone::romantic; }
    QString youAll() const;
    QString allWant() const;
    Q_INVOKABLE QString want(qint64 wanting, qint64 total) const;
    QString allFilter() const;
    QString heart() const;
    QString hearts() const { return heart() + heart(); }
    QString sameBrain() const;
    bool operator==(const GroupWords&) const = default;
};

// One other person of a group.
struct GroupPerson
{
    qint64 id = 0;
    QString name;
    bool operator==(const GroupPerson&) const = default;
};

// The words for the user plus `people`. `labelWord` gives a person's
// relationship word (or none), `isPartner` whether they are the partner;
// `coupleOnly` says the only other person is the partner by definition.
GroupWords groupWordsFor(const QList<GroupPerson>& people,
                         const std::function<std::optional<QString>(qint64)>& labelWord,
                         bool coupleOnly, const std::function<bool(qint64)>& isPartner);

// "A", "A & B", "A, B & C", "A, B, C & 2 more".
QString groupNames(const QStringList& names, int max = 3);

// Sorts by key (largest first unless ascending) and ranks with shared
// places: equal keys share a rank and the next rank skips (1, 1, 3).
template <typename T, typename KeyOf>
QList<std::pair<int, T>> rankBy(QList<T> items, KeyOf keyOf, bool ascending = false)
{
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        return ascending ? keyOf(a) < keyOf(b) : keyOf(b) < keyOf(a);
    });
    QList<std::pair<int, T>> out;
    out.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool tie = i > 0 && keyOf(items[i]) == keyOf(items[i - 1]);
        const int rank = tie ? out.back().first : static_cast<int>(i + 1);
        out.push_back({rank, items[i]});
    }
    return out;
}

} // namespace ombla::models
