/*
 * Turns a recap's counts, people and group into finished English phrases. The functions keep no
 * state and can be called in any order. The hour text and the banner line both go through
 * divideRounded, so the same minutes round the same way in both.
 */
#include "keepsakes/recap_words.h"

#include "core/format.h"

#include <QStringList>

namespace ombla::recap {

qint64 divideRounded(qint64 a, qint64 b)
{
    // Truncating division first, then the remainder decides: no a + b / 2
    // that could overflow at the ends of the range.
    const qint64 q = a / b;
    const qint64 r = a % b;
    // 150 / 60 gives q 2 and r 30; 60 < 60 is false, so an exact half moves on to 3.
    if (2 * (r < 0 ? -r : r) < b)
        return q;
    // The sign comes from a, because q can be 0: -40 / 60 has q 0 and must become -1.
    return a < 0 ? q - 1 : q + 1;
}

QString names(const QList<models::User>& users)
{
    if (users.isEmpty())
        return QStringLiteral("Us");
    if (users.size() == 1)
        return users.first().name();
    QStringList first;
    for (qsizetype i = 0; i + 1 < users.size(); ++i)
        first << users[i].name();
    return first.join(QStringLiteral(", ")) + QStringLiteral(" & ") + users.last().name();
}

QString hours(qint64 minutes)
{
    // Hours start at 120 minutes, so this branch never needs a singular.
    if (minutes >= 120)
        return QString::number(divideRounded(minutes, 60)) + QStringLiteral(" hours");
    return QString::number(minutes) +
           (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

QString title(const std::optional<models::GroupView>& group, const std::optional<QString>& label)
{
    const QString ours = QStringLiteral("Our Year");
    if (!group)
        return ours;
    if (group->solo)
        return QStringLiteral("Your Year");
    // An empty label counts as none; otherwise the title would end in a bare separator.
    const bool named = label && !label->isEmpty();
    if (group->kind == u"circle")
        return named ? ours + QStringLiteral(" · ") + *label : ours;
    return named ? QStringLiteral("Your Year with ") + *label : ours;
}

QString bannerLine(qint64 totalMinutes, qint64 sessions)
{
    // Halves away from zero: for the minutes a recap counts, halves up.
    const qint64 h = divideRounded(totalMinutes, 60);
    QStringList parts;
    // 29 minutes round to 0 hours and drop this part; 30 round to 1 and keep it.
    if (h > 0)
        parts << QString::number(h) + QStringLiteral(" hours of movies and shows");
    if (sessions > 0)
        parts << QString::number(sessions) + QStringLiteral(" nights watching together");
    if (parts.isEmpty())
        return QStringLiteral("Your year recap is ready.");
    return parts.join(QStringLiteral("  ·  ")) + QStringLiteral(". Your recap is ready.");
}

QString grouped(qint64 value)
{
    return formatLocale().toString(value);
}

} // namespace ombla::recap
