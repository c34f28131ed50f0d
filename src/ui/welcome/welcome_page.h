#pragma once

#include "api/models/connection_models.h"
#include "registry/registry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla::welcome {

inline constexpr int kMaxPeople = 6;

// "Welcome to <server>" when the server's name is known, else "You're in".
QString title(const std::optional<QString>& server);
// The line under the title, naming the inviter when there is a name.
QString line(const std::optional<QString>& from);
// The people to show: those the invite connected first, the others after,
// each group in list order; at most six.
QList<models::Connection> people(const QList<models::Connection>& connections);
// "Invited you · connected" for the invite's connection, else "Connected".
QString caption(const models::Connection& connection);

} // namespace ombla::welcome

namespace ombla {

// The welcome page's view of the onboarding store and the connections.
class WelcomePage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    // Each person as {id, name, avatar, caption}.
    Q_PROPERTY(QVariantList people READ people NOTIFY changed)
    // Still loading with no people known yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    explicit WelcomePage(QObject* parent = nullptr);

    QString title() const { return m_title; }
    QString line() const { return m_line; }
    QVariantList people() const { return m_people; }
    bool loading() const { return m_loading; }

    // The welcome has been seen: the router will not come back here.
    Q_INVOKABLE void done();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QString m_title;
    QString m_line;
    QVariantList m_people;
    bool m_loading = false;
    reg::Subscription m_growth;
    reg::Subscription m_connections;
};

} // namespace ombla
