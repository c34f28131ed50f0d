#pragma once

#include "core/json.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the log views show of a line: level colours and labels, the level
// filter choices, the time column, the one-line field summary, the fields
// panel and the text a copy puts on the clipboard. Shared by the app's own
// log viewer and the server-log pages, so it works on plain values.
namespace ombla::logview {

// The font family the log views ask for first, then the others in order;
// the last one is the one a Linux desktop has.
inline constexpr const char* kMonoFont = "Consolas";
QStringList monoFontFallbacks();
// The first family of the fallback list among the installed ones, else the
// last of the list.
QString pickMonoFont(const QStringList& installedFamilies);

// The badge colour of a level text; light grey for any text other than
// "debug", "info", "warn" and "error".
QColor levelColor(const QString& level);
// The badge text: the level in upper case.
QString levelLabel(const QString& level);

// One choice of the level filter row.
struct LevelChoice
{
    QString label;
    // The level the choice stands for; none for "All".
    std::optional<QString> value;
};
// "All", "Debug", "Info and up", "Warnings", "Errors", in that order.
const QList<LevelChoice>& levelChoices();
// The identity of a choice: the prefix, "-" and its value ("all" for none),
// so two filter rows on one screen stay apart.
QString choiceKey(const QString& keyPrefix, const std::optional<QString>& value);

// The time column: the local time as "Mar 7 20:05:09.042".
QString timeText(const QDateTime& time);

// True when fields is an object with at least one key.
bool hasFields(const Json& fields);
// Every field as key=value, joined by two spaces, in the fields' order;
// texts show without quotes, anything else as compact JSON.
QString fieldSummary(const Json& fields);
// The fields as JSON indented by two spaces, or "(no fields)".
QString fieldsText(const Json& fields);
// What the copy button puts on the clipboard: the line's copy text, then a
// line break and the indented fields when there are any.
QString copyLineText(const QString& copyText, const Json& fields);

} // namespace ombla::logview
