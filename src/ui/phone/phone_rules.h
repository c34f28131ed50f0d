#pragma once

// The phone layout's rules: its tabs, which tab a location belongs to, the
// badge each tab shows and the rows of the "You" page.

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ombla {

struct PhoneTab
{
    QString label;
    QString route;
    QString icon;
    QString selectedIcon;
    bool operator==(const PhoneTab&) const = default;

    static const PhoneTab& home();
    static const PhoneTab& search();
    static const PhoneTab& downloads();
    static const PhoneTab& remote();
    static const PhoneTab& you();

    // Home, Search, Downloads, Remote (only with the remote), You.
    static QList<PhoneTab> tabs(bool remoteSupported);
    // The position in `tabs` of the tab the location belongs to, by plain
    // prefixes of the path; -1 when that tab is not in `tabs`.
    static int indexFor(const QString& location, const QList<PhoneTab>& tabs);
};

namespace phone {
// The badge of a tab: active downloads on Downloads, incoming requests on
// You while the social features are on, nothing elsewhere.
int badgeFor(const PhoneTab& tab, int activeDownloads, bool social, int incomingRequests);
// The name the account button's avatar shows: the display name, else the
// user name, else "You" (also when nobody is signed in).
QString accountName(const QString& displayName, const QString& username);
// The groups of the "You" page, each a list of {title, icon, route, onTop};
// the last one signs out and has no route.
QVariantList meGroups(bool remoteSupported, bool admin);
} // namespace phone

class PhoneRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // [{label, route, icon, selectedIcon, key}] of PhoneTab::tabs.
    Q_INVOKABLE QVariantList tabs(bool remoteSupported) const;
    Q_INVOKABLE int indexFor(const QString& location, bool remoteSupported) const
    {
        return PhoneTab::indexFor(location, PhoneTab::tabs(remoteSupported));
    }
    Q_INVOKABLE int badgeFor(const QString& route, int downloads, bool social, int requests) const;
    Q_INVOKABLE QString accountName(const QString& displayName, const QString& username) const
    {
        return phone::accountName(displayName, username);
    }
    Q_INVOKABLE QVariantList meGroups(bool remoteSupported, bool admin) const
    {
        return phone::meGroups(remoteSupported, admin);
    }
    // The pad's share of the page: 42 % of the height, within 240..340.
    Q_INVOKABLE double padHeight(double pageHeight) const;
};

} // namespace ombla
