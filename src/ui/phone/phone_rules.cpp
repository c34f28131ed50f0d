/*
 * Decides what the phone layout's tabs, badges and account page show, from plain arguments and
 * with no state beyond constant tab records. The tab list, the location lookup and the badge rule
 * share those records and compare them by value. PhoneRules hands the results to QML, turning
 * records into maps and finding a tab again by its route. Nothing is remembered, so a caller must
 * ask again when the remote, the counts or the admin flag change.
 */
#include "ui/phone/phone_rules.h"

#include <QVariantMap>

#include <algorithm>

namespace ombla {

// Built on first use and kept until the program ends, so the pointer that indexFor takes to it
// stays valid.
const PhoneTab& PhoneTab::home()
{
    static const PhoneTab t{QStringLiteral("Home"), QStringLiteral("/"), QStringLiteral("home"),
                            QStringLiteral("home")};
    return t;
}
const PhoneTab& PhoneTab::search()
{
    static const PhoneTab t{QStringLiteral("Search"), QStringLiteral("/search"),
                            QStringLiteral("search"), QStringLiteral("search")};
    return t;
}
const PhoneTab& PhoneTab::downloads()
{
    static const PhoneTab t{QStringLiteral("Downloads"), QStringLiteral("/downloads"),
                            QStringLiteral("download_for_offline"), QStringLiteral("download")};
    return t;
}
const PhoneTab& PhoneTab::remote()
{
    static const PhoneTab t{QStringLiteral("Remote"), QStringLiteral("/pad"),
                            QStringLiteral("settings_remote"), QStringLiteral("settings_remote")};
    return t;
}
const PhoneTab& PhoneTab::you()
{
    static const PhoneTab t{QStringLiteral("You"), QStringLiteral("/me"),
                            QStringLiteral("person_outline"), QStringLiteral("person")};
    return t;
}

QList<PhoneTab> PhoneTab::tabs(bool remoteSupported)
{
    // The order here is the index that indexFor returns. You comes last, so it sits at 3 without
    // the remote and at 4 with it.
    QList<PhoneTab> out{home(), search(), downloads()};
    if (remoteSupported)
        out << remote();
    out << you();
    return out;
}

int PhoneTab::indexFor(const QString& location, const QList<PhoneTab>& tabs)
{
    static const char* const kYours[] = {"/me",        "/profile",   "/settings", "/people",
                                         "/list",      "/coming-up", "/requests", "/badges",
                                         "/scrapbook", "/trips"};
    const auto starts = [&](const char* prefix) {
        return location.startsWith(QLatin1String(prefix));
    };
    // Home is the fallback for a path that no prefix matches. When the list has no remote, "/pad"
    // ends here too and gives Home's index instead of -1.
    const PhoneTab* tab = &home();
    if (starts("/search"))
        tab = &search();
    else if (starts("/downloads"))
        tab = &downloads();
    else if (starts("/pad") && tabs.contains(remote()))
        tab = &remote();
    else if (std::any_of(std::begin(kYours), std::end(kYours), starts))
        tab = &you();
    return int(tabs.indexOf(*tab));
}

namespace phone {

int badgeFor(const PhoneTab& tab, int activeDownloads, bool social, int incomingRequests)
{
    if (tab == PhoneTab::downloads())
        return std::max(0, activeDownloads);
    if (tab == PhoneTab::you())
        return social ? std::max(0, incomingRequests) : 0;
    return 0;
}

QString accountName(const QString& displayName, const QString& username)
{
    if (!displayName.isEmpty())
        return displayName;
    if (!username.isEmpty())
        return username;
    return QStringLiteral("You");
}

QVariantList meGroups(bool remoteSupported, bool admin)
{
    const auto row = [](const char* title, const char* icon, const char* route, bool onTop) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("route"), QString::fromLatin1(route)},
                           {QStringLiteral("onTop"), onTop}};
    };
    QVariantList first{row("Watch Together", "groups", "/together", true),
                       row("Coming Up and movie nights", "event", "/coming-up", false)};
    if (remoteSupported)
        first << row("Remote", "settings_remote", "/pad", false);
    const QVariantList second{row("My List", "bookmark_border", "/list", false),
                              row("TV Shows", "tv", "/shows", false),
                              row("Movies", "movie", "/movies", false),
                              row("Requests", "playlist_add", "/requests", false)};
    QVariantList third;
    if (admin)
        third << row("Admin", "admin_panel_settings", "/admin", true);
    third << row("Settings", "settings", "/settings", false);
    // Signing out leads nowhere itself: the sign-in redirect takes over.
    const QVariantList fourth{row("Sign out of Ombla", "logout", "", false)};
    // Each group is wrapped in its own QVariant to stay a nested list; appended bare with <<, its
    // rows would join the outer list.
    return {QVariant(first), QVariant(second), QVariant(third), QVariant(fourth)};
}

} // namespace phone

QVariantList PhoneRules::tabs(bool remoteSupported) const
{
    QVariantList out;
    // The key is made from the label, such as "tab-downloads", so changing a label changes its key
    // as well.
    for (const PhoneTab& tab : PhoneTab::tabs(remoteSupported))
        out << QVariantMap{{QStringLiteral("label"), tab.label},
                           {QStringLiteral("route"), tab.route},
                           {QStringLiteral("icon"), tab.icon},
                           {QStringLiteral("selectedIcon"), tab.selectedIcon},
                           {QStringLiteral("key"), QStringLiteral("tab-") + tab.label.toLower()}};
    return out;
}

int PhoneRules::badgeFor(const QString& route, int downloads, bool social, int requests) const
{
    // The list with the remote in it is searched, so the route of every tab is known here. The
    // match is exact: "/me" with social on and 4 requests gives 4, while "/me/x" gives 0.
    for (const PhoneTab& tab : PhoneTab::tabs(true)) {
        if (tab.route == route)
            return phone::badgeFor(tab, downloads, social, requests);
    }
    return 0;
}

double PhoneRules::padHeight(double pageHeight) const
{
    // A page 700 high gives 294; 500 would give 210 and is raised to 240, and 900 would give 378
    // and is cut to 340.
    return std::clamp(pageHeight * 0.42, 240.0, 340.0);
}

} // namespace ombla
