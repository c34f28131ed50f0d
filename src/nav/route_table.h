#pragma once

#include <QList>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>

#include <optional>

namespace ombla {

// One page of the router's stack as the root view shows it: which screen,
// what the route passes to it, the key that makes a new address build a
// fresh screen, and how it enters.
struct RoutePage
{
    Q_GADGET
    Q_PROPERTY(QString screen MEMBER screen)
    Q_PROPERTY(QVariantMap args MEMBER args)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(bool instant MEMBER instant)
    Q_PROPERTY(QString shell MEMBER shell)
    Q_PROPERTY(QString location MEMBER location)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(bool notFound MEMBER notFound)
    Q_PROPERTY(int uid MEMBER uid)
public:
    QString screen;   // QML component name of the screen
    QVariantMap args; // what the route passes
    QString key;      // screen key; empty when the route has none
    bool instant = false;
    QString shell;    // "", "desktop" or "tv"
    QString location; // the whole address
    QString path;     // the matched path
    bool notFound = false;
    // The router's identity of the page: kept while later navigations show
    // the same screen for the same matched path and key at the same place,
    // so the view updates that screen instead of building a new one.
    int uid = 0;
    bool operator==(const RoutePage&) const = default;
    bool sameScreen(const RoutePage& o) const
    {
        return screen == o.screen && path == o.path && key == o.key && shell == o.shell;
    }
    QVariantMap toMap() const;
};

// Splits an address into its path and its (form-encoded) query.
struct Location
{
    QString path;
    QUrlQuery query;
    static Location parse(const QString& address);
};

// The page an address shows, from the fixed route table; a path that no
// route fits gives the not-found page.
RoutePage matchRoute(const QString& address);

// What the redirect needs to know of the app's state.
struct RedirectInputs
{
    bool signedIn = false;      // the sign-in state holds a token
    bool busy = false;          // a profile switch is in its short step
    bool tvActive = false;      // TV mode is on
    bool tvLocked = false;      // TV mode waits on who's watching for a PIN
    bool couchProfiles = false; // at least one couch profile is saved
    bool welcomeFrom = false;   // the growth state holds a welcome origin
};

// The TV half of the redirect: a location, or none to leave the decision
// to the general rules.
std::optional<QString> tvRedirect(const QString& path, const RedirectInputs& in);

// The redirect for the matched path: a new location, or none to keep it.
std::optional<QString> redirectFor(const QString& path, const RedirectInputs& in);

} // namespace ombla
