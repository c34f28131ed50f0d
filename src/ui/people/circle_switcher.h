#pragma once

// The circle switcher: the pill's label, tint and tooltip, its menu, and
// the selection each menu value makes; the pill itself keeps nothing and
// is rebuilt from the circles, the choice and the connections.

#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "api/models/group_words.h"
#include "registry/registry.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace ombla {

struct SwitcherInputs
{
    QList<models::Circle> circles;
    std::optional<models::Circle> current;
    // The scope's picked ids and their names, in the scope's order.
    QList<qint64> picked;
    QList<models::GroupPerson> groupPeople;
    bool groups = false;
    // Read only with groups; empty otherwise.
    QList<models::Connection> connections;
    std::optional<QString> defaultLabel;
};

// The label word for a connection: its relationship word, else the display
// name, else the username.
QString callName(const models::Connection& c);

QString pillLabel(const SwitcherInputs& in);
// The accent with picked people, else the current circle's colour (grey for
// none or a malformed one).
QColor pillTint(const SwitcherInputs& in, const QColor& accent);
QString pillTooltip(bool groups);

struct SwitcherEntry
{
    // "circle-item-default", "circle-item-<id>", "pair-item-<id>",
    // "pair-pick", "circle-manage"
    QString id;
    QString text;
    QString value;
    bool ticked = false;
    // The muted member count of a circle entry, else -1.
    int members = -1;
    // A divider goes before this entry.
    bool dividerBefore = false;
    bool operator==(const SwitcherEntry&) const = default;
};
QList<SwitcherEntry> switcherEntries(const SwitcherInputs& in);

struct SwitcherSelection
{
    enum class Kind { nothing, manage, pick, with, circle };
    Kind kind = Kind::nothing;
    // with: the person; circle: the circle, none for the default view.
    std::optional<qint64> id;
    bool operator==(const SwitcherSelection&) const = default;
};
// What a menu value selects; a circle id the list lacks, or the default
// circle's, selects the default view.
SwitcherSelection selectionFor(const QString& value, const QList<models::Circle>& circles);

// The inputs as the registry holds them now.
SwitcherInputs switcherInputs(reg::Registry& r, std::optional<QString> defaultLabel);

// The pill's state for the view, rebuilt whenever an entry it reads changes.
class CircleSwitcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString defaultLabel READ defaultLabel WRITE setDefaultLabel NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    // The circle's colour; the view takes the look's accent when withPeople.
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(bool withPeople READ withPeople NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    // [{id, text, value, ticked, members, dividerBefore}]
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    // The connections for the pick dialog: [Connection]
    Q_PROPERTY(QVariantList connections READ connections NOTIFY changed)
    Q_PROPERTY(QVariantList pickedIds READ pickedIds NOTIFY changed)
public:
    explicit CircleSwitcher(QObject* parent = nullptr);
    // For tests without a view; the current registry otherwise.
    void setRegistry(reg::Registry* registry);

    QString defaultLabel() const { return m_defaultLabel; }
    void setDefaultLabel(const QString& label);
    bool shown() const { return m_shown; }
    QString label() const;
    QColor tint() const;
    bool withPeople() const { return !m_in.groupPeople.isEmpty(); }
    QString tooltip() const { return pillTooltip(m_in.groups); }
    QVariantList entries() const;
    QVariantList connections() const;
    QVariantList pickedIds() const;

    // The selection step of a menu value; answers "manage" or "pick" for
    // the two the view carries on with (the settings page, the dialog),
    // else "".
    Q_INVOKABLE QString choose(const QString& value);
    // The pick dialog's result: the ids, ascending; nothing for an empty list.
    Q_INVOKABLE void pick(const QVariantList& ids);

Q_SIGNALS:
    void changed();

private:
    reg::Registry* registry() const;
    void subscribe();
    void rebuild();

    reg::Registry* m_registry = nullptr;
    QString m_defaultLabel;
    bool m_shown = false;
    SwitcherInputs m_in;
    std::vector<reg::Subscription> m_subs;
};

// A circle's colour for the views: grey for none or a malformed one.
class CircleLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QColor color(const QVariant& text) const
    {
        return models::circleColor(text.isValid() && !text.isNull()
                                       ? std::optional<QString>(text.toString())
                                       : std::nullopt);
    }
    // The circles of circlesProvider's value (held while it loads again),
    // else none.
    Q_INVOKABLE QVariantList circles(const QVariant& value) const;
};

// The circles' editor palettes, in their order.
const QStringList& circleEmojiPalette();
const QStringList& circleColorPalette();

} // namespace ombla
