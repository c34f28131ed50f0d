/*
 * Turns display names into a first word or a username and looks up a remembered server name,
 * working from the arguments alone.
 */
#include "growth/invite_words.h"

#include <QRegularExpression>

namespace ombla {

QString firstName(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    return trimmed.split(blanks).first();
}

// Blanks become dots before other characters go, or the words would run together. Dots are folded
// afterwards, as a removal can leave two side by side: "Living Room & TV" passes through
// "living.room..tv" to "living.room.tv". A name without an allowed character gives the empty text.
QString usernameFor(const QString& displayName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression others(QStringLiteral("[^a-z0-9._-]"));
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    QString name = displayName.trimmed().toLower();
    name.replace(blanks, QStringLiteral("."));
    name.remove(others);
    name.replace(dots, QStringLiteral("."));
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name.at(start) == u'.')
        ++start;
    while (end > start && name.at(end - 1) == u'.')
        --end;
    return name.mid(start, end - start).left(32);
}

std::optional<QString> currentServerName(const AppPrefs& prefs)
{
    for (const RecentServer& recent : prefs.recentServers) {
        if (recent.url == prefs.serverUrl && recent.name != u"Ombla")
            return recent.name;
    }
    return std::nullopt;
}

} // namespace ombla
