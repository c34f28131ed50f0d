#pragma once

// The rules of the title page's ratings: the star picker's value under the
// pointer, how stars are drawn and written, and the revealed chips. Plain
// values in and out, tested without a view.

#include "api/models/people_models.h"
#include "registry/registry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace ombla {

// The picker's value at x from the row's left edge, stars size px wide:
// the left half of a star gives its half, the right half the whole star,
// never less than half a star nor more than five.
double titleStarAt(double x, double size);
// "full", "half" or "empty" for each of the five stars.
QStringList starKinds(double value);
// One decimal: 4 reads "4.0".
QString starsText(double value);
// One decimal without a final ".0": 4 reads "4", 3.5 reads "3.5".
QString chipStarsText(double value);

struct RatingChip
{
    QString name;
    double stars = 0;
    bool operator==(const RatingChip&) const = default;
};
// "You" first, then each other person with a rating, in order; nothing
// unless the ratings are revealed and the user has rated.
QList<RatingChip> revealedChips(const models::RatingsView& view);

// The ratings of one title for QML, following its entry while the view
// lives; save() reports through saved(error), the error empty on success.
class TitleRatingsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 titleId READ titleId WRITE setTitleId NOTIFY titleIdChanged)
    Q_PROPERTY(bool hasView READ hasView NOTIFY changed)
    Q_PROPERTY(QVariant mine READ mine NOTIFY changed)
    Q_PROPERTY(QVariantList others READ others NOTIFY changed)
    Q_PROPERTY(bool revealed READ revealed NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
public:
    explicit TitleRatingsState(QObject* parent = nullptr);
    ~TitleRatingsState() override;

    qint64 titleId() const { return m_titleId; }
    void setTitleId(qint64 id);
    bool hasView() const { return m_view.has_value(); }
    QVariant mine() const;
    QVariantList others() const;
    bool revealed() const { return m_view && m_view->revealed; }
    // [{name, stars}] as chipStarsText words them.
    QVariantList chips() const;
    Q_INVOKABLE void save(const QString& note, double stars);

Q_SIGNALS:
    void titleIdChanged();
    void changed();
    void saved(const QString& error);

private:
    void _refresh();

    qint64 m_titleId = 0;
    std::optional<models::RatingsView> m_view;
    reg::Subscription m_sub;
};

// The rules for QML: RatingLook.starAt(x, size), kinds(value), …
class RatingLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double starAt(double x, double size) const { return titleStarAt(x, size); }
    Q_INVOKABLE QStringList kinds(double value) const { return starKinds(value); }
    Q_INVOKABLE QString stars(double value) const { return starsText(value); }
};

} // namespace ombla
