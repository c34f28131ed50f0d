#pragma once

// The settings rows of "People & privacy": the summary of the user's
// people and the rows in which the user picks who sees what. The stored
// values come from the signed-in user's document; a pick is sent to the
// server and shows once the saved privacy object is back in that document.

#include "registry/registry.h"
#include "services/server_caps.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

struct PrivacyChoice
{
    QString value;
    QString label;
};

// "Your people", "Only your partner", "Nobody".
const QList<PrivacyChoice>& audienceChoices();
// "People you follow", "People you watched it with", "Nobody".
const QList<PrivacyChoice>& replayChoices();

struct PrivacyRowSpec
{
    QString key;        // the row's identifier, "privacy-place"
    QString privacyKey; // the key of the privacy object, "place"
    QString title;
    QString subtitle;
    QString icon;
    bool replay = false; // the replay choices instead of the audiences
};
// The six choice rows, top to bottom.
const QList<PrivacyRowSpec>& privacyRows();

// The choice a row shows: its value when that is one of the choices, else
// the first choice.
QString shownChoice(const QString& value, const QList<PrivacyChoice>& choices);
// The change a pick sends: {privacy key: picked}, or none when the picked
// value is the row's stored value.
std::optional<Json> privacyPick(const QString& privacyKey, const QString& stored,
                                const QString& picked);
// The value a row holds of the stored settings.
QString storedPrivacyValue(const PrivacySettings& settings, const PrivacyRowSpec& row);

QString byUsernameSubtitle(bool on);

// The subtitle of the "Your people" row: "1 person" or "<n> people" once
// the connections are known, "<n> waiting for you" while requests wait,
// joined by " · "; "Who you see, and who sees you." with neither.
QString yourPeopleSubtitle(std::optional<int> connections, int incoming);

// The privacy rows for the view; each save keeps the sentence it ended
// with (a success clears it) while the view is still there.
class PrivacyAudienceState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool byUsername READ byUsername NOTIFY changed)
    Q_PROPERTY(QString byUsernameSubtitle READ byUsernameText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString infoTitle READ infoTitle CONSTANT)
    Q_PROPERTY(QString infoText READ infoText CONSTANT)
public:
    explicit PrivacyAudienceState(QObject* parent = nullptr);
    ~PrivacyAudienceState() override;

    bool shown() const { return m_shown; }
    QVariantList rows() const;
    bool byUsername() const { return m_settings.byUsername; }
    QString byUsernameText() const { return byUsernameSubtitle(m_settings.byUsername); }
    QString error() const { return m_error; }
    QString infoTitle() const;
    QString infoText() const;

    // A choice picked in the row with that identifier.
    Q_INVOKABLE void pick(const QString& rowKey, const QString& value);
    Q_INVOKABLE void setByUsername(bool on);

Q_SIGNALS:
    void changed();

private:
    void _refresh();
    void _save(Json changes);
    static QCoro::Task<void> _saving(QPointer<PrivacyAudienceState> self, Json changes);

    bool m_shown = false;
    PrivacySettings m_settings;
    QString m_error;
    std::vector<reg::Subscription> m_subs;
};

// The subtitle of the "Your people" row, following the connections and the
// incoming requests while the row is shown.
class YourPeopleState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    explicit YourPeopleState(QObject* parent = nullptr);
    ~YourPeopleState() override;
    QString subtitle() const { return m_subtitle; }

Q_SIGNALS:
    void changed();

private:
    void _refresh();

    QString m_subtitle;
    std::vector<reg::Subscription> m_subs;
};

} // namespace ombla
