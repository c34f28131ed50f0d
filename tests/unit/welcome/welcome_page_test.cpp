// The welcome page after an invite join: its sentences and who it shows.
#include "ui/welcome/welcome_page.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

models::Connection person(qint64 id, const char* source)
{
    models::Connection c;
    c.user.id = id;
    c.user.displayName = QStringLiteral("P%1").arg(id);
    c.source = QString::fromUtf8(source);
    return c;
}

QList<qint64> ids(const QList<models::Connection>& list)
{
    QList<qint64> out;
    for (const auto& c : list)
        out << c.user.id;
    return out;
}

} // namespace

TEST(WelcomePage, Sentences)
{
    EXPECT_EQ(welcome::title(QStringLiteral("Casa")), QStringLiteral("Welcome to Casa"));
    EXPECT_EQ(welcome::title(QString()), QStringLiteral("You're in"));
    EXPECT_EQ(welcome::title(std::nullopt), QStringLiteral("You're in"));

    const QString generic = QStringLiteral("Here are your people. You're connected with whoever "
                                           "invited you, so you can watch together right away.");
    EXPECT_EQ(welcome::line(QStringLiteral("Bea")),
              QStringLiteral("You and Bea are connected, so you can watch together right away."));
    EXPECT_EQ(welcome::line(QString()), generic);
    EXPECT_EQ(welcome::line(std::nullopt), generic);
}

TEST(WelcomePage, PeopleInviteFirstAtMostSix)
{
    const struct
    {
        const char* name;
        QList<models::Connection> connections;
        QList<qint64> expected;
    } cases[] = {
        {"ten, the invite's last",
         {person(1, "request"), person(2, "request"), person(3, "request"), person(4, "request"),
          person(5, "request"), person(6, "request"), person(7, "request"), person(8, "request"),
          person(9, "request"), person(10, "invite")},
         {10, 1, 2, 3, 4, 5}},
        {"two invites keep their order",
         {person(1, "request"), person(2, "invite"), person(3, "admin"), person(4, "invite")},
         {2, 4, 1, 3}},
        {"none", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(welcome::people(c.connections)), c.expected) << c.name;

    EXPECT_EQ(welcome::caption(person(1, "invite")), QStringLiteral("Invited you · connected"));
    EXPECT_EQ(welcome::caption(person(1, "request")), QStringLiteral("Connected"));
}
