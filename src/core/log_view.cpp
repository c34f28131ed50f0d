/*
 * Turns log levels, times and JSON fields into the colours, labels and texts that a log view
 * displays or copies. The functions keep no state between calls apart from the fixed list of
 * filter choices. Those that print fields first ask hasFields, so an empty object and a value that
 * is no object are treated alike, and they share one dump helper.
 */
#include "core/log_view.h"

#include "core/format.h"

namespace ombla::logview {

namespace {

// An indent of -1 gives compact JSON on one line. Invalid UTF-8 is replaced rather than thrown on,
// so a damaged record can still be shown.
std::string _dump(const Json& value, int indent)
{
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace

QStringList monoFontFallbacks()
{
    return {QString::fromLatin1(kMonoFont), QStringLiteral("Menlo"), QStringLiteral("Courier New"),
            QStringLiteral("DejaVu Sans Mono")};
}

QString pickMonoFont(const QStringList& installedFamilies)
{
    const QStringList wanted = monoFontFallbacks();
    for (const QString& family : wanted) {
        // The order of the fallback list decides, not that of the installed fonts, and the name is
        // returned as the list spells it.
        if (installedFamilies.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return wanted.last();
}

QColor levelColor(const QString& level)
{
    if (level == u"debug")
        return QColor::fromRgba(0xFF857B77);
    if (level == u"info")
        return QColor::fromRgba(0xFF7FB2FF);
    if (level == u"warn")
        return QColor::fromRgba(0xFFF5C518);
    if (level == u"error")
        return QColor::fromRgba(0xFFFF5A5F);
    return QColor::fromRgba(0xFFB8AFAA);
}

QString levelLabel(const QString& level)
{
    return level.toUpper();
}

const QList<LevelChoice>& levelChoices()
{
    static const QList<LevelChoice> choices{
        {QStringLiteral("All"), std::nullopt},
        {QStringLiteral("Debug"), QStringLiteral("debug")},
        {QStringLiteral("Info and up"), QStringLiteral("info")},
        {QStringLiteral("Warnings"), QStringLiteral("warn")},
        {QStringLiteral("Errors"), QStringLiteral("error")},
    };
    return choices;
}

QString choiceKey(const QString& keyPrefix, const std::optional<QString>& value)
{
    // A prefix of "log" gives "log-warn" for "warn" and "log-all" for no value.
    return keyPrefix + u'-' + value.value_or(QStringLiteral("all"));
}

QString timeText(const QDateTime& time)
{
    return formatLocale().toString(time.toLocalTime(), QStringLiteral("MMM d HH:mm:ss.zzz"));
}

bool hasFields(const Json& fields)
{
    return fields.is_object() && !fields.empty();
}

QString fieldSummary(const Json& fields)
{
    if (!hasFields(fields))
        return QString();
    QStringList parts;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const Json& v = it.value();
        // Strings go in bare, even with spaces: a text "x y" under a and a number 3 under n give
        // "a=x y  n=3".
        const std::string text = v.is_string() ? v.get_ref<const std::string&>() : _dump(v, -1);
        parts << QString::fromStdString(it.key()) + u'=' + QString::fromStdString(text);
    }
    return parts.join(QStringLiteral("  "));
}

QString fieldsText(const Json& fields)
{
    if (!hasFields(fields))
        return QStringLiteral("(no fields)");
    return QString::fromStdString(_dump(fields, 2));
}

QString copyLineText(const QString& copyText, const Json& fields)
{
    if (!hasFields(fields))
        return copyText;
    return copyText + u'\n' + QString::fromStdString(_dump(fields, 2));
}

} // namespace ombla::logview
