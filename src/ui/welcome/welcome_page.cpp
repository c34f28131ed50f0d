/*
 * Gathers what the welcome page shows: a title, a line about the inviter and a short list of
 * people. The free functions hold the wording and the choice of people; refresh() feeds them from
 * the growth and connections providers. It runs once at construction and again on each change of
 * either provider, rebuilding every field before the one shared signal goes out.
 */
#include "ui/welcome/welcome_page.h"

#include "growth/growth_state.h"
#include "services/people_entries.h"

#include <QVariantMap>

#include <algorithm>

namespace ombla::welcome {

namespace {
bool madeByInvite(const models::Connection& c)
{
    return c.source == QLatin1String("invite");
}
} // namespace

// A missing name and an empty one are treated alike.
QString title(const std::optional<QString>& server)
{
    if (server && !server->isEmpty())
        return QStringLiteral("Welcome to ") + *server;
    return QStringLiteral("You're in");
}

QString line(const std::optional<QString>& from)
{
    if (from && !from->isEmpty())
        return QStringLiteral("You and ") + *from +
               QStringLiteral(" are connected, so you can watch together right away.");
    return QStringLiteral("Here are your people. You're connected with whoever invited you, so "
                          "you can watch together right away.");
}

QList<models::Connection> people(const QList<models::Connection>& connections)
{
    QList<models::Connection> out = connections;
    // Must come before the cut to kMaxPeople, or an inviter late in the list could be dropped.
    // With eight connections and only the last made by invite, the result is that one followed by
    // the first five others.
    std::stable_partition(out.begin(), out.end(), madeByInvite);
    if (out.size() > kMaxPeople)
        out.resize(kMaxPeople);
    return out;
}

QString caption(const models::Connection& connection)
{
    return madeByInvite(connection) ? QStringLiteral("Invited you · connected")
                                    : QStringLiteral("Connected");
}

} // namespace ombla::welcome

namespace ombla {

WelcomePage::WelcomePage(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    m_growth = registry->listen(growthProvider, [this](const auto&, const auto&) { refresh(); });
    m_connections =
        registry->listen(connectionsProvider, [this](const auto&, const auto&) { refresh(); });
    refresh();
}

void WelcomePage::refresh()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const GrowthState growth = registry->read(growthProvider);
    m_title = welcome::title(growth.welcomeServer);
    m_line = welcome::line(growth.welcomeFrom);
    const auto connections = registry->read(connectionsProvider);
    // A reload that still holds the earlier value does not count as loading, and its people stay
    // listed below.
    m_loading = connections.isLoading() && !connections.hasValue();
    // The list is rebuilt from nothing on each run; without this, people would be added again at
    // every change.
    m_people.clear();
    if (connections.hasValue()) {
        for (const auto& c : welcome::people(*connections.value)) {
            m_people.push_back(QVariantMap{
                {QStringLiteral("id"), c.user.id},
                {QStringLiteral("name"), c.user.name()},
                {QStringLiteral("avatar"), c.user.avatar.value_or(QString())},
                {QStringLiteral("caption"), welcome::caption(c)},
            });
        }
    }
    Q_EMIT changed();
}

void WelcomePage::done()
{
    if (auto* registry = reg::Registry::current())
        registry->holder(growthProvider).welcomeSeen();
}

} // namespace ombla

#include "moc_welcome_page.cpp"
