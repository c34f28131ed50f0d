/*
 * Gives QML the log view's formatting and turns the fields of a log entry, which arrive as
 * JavaScript values, into JSON for it. The field methods all pass through fieldsJson(), which
 * yields an object whatever it is given, so the logview functions behind them never see a bare
 * list or number. Levels and times are handed on directly.
 */
#include "ui/log_view_rules.h"

#include "core/log_view.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSValueIterator>
#include <QVariantMap>

#include <cmath>

namespace ombla {

namespace {

// JavaScript has only doubles; whole ones go back to integers so 3 does not
// show as 3.0.
Json _number(double n)
{
    // Up to this size a double holds every whole number exactly. The limit also keeps the cast
    // within qint64's range, since converting a larger double such as 1e300 would be undefined.
    constexpr double exact = 9007199254740992.0; // 2^53
    if (std::isfinite(n) && std::trunc(n) == n && std::fabs(n) <= exact)
        return static_cast<qint64>(n);
    // JSON has no NaN or infinity, so these become null.
    if (!std::isfinite(n))
        return nullptr;
    return n;
}

Json _fromJs(const QJSValue& v, int depth)
{
    // Values nested deeper than any log field are cut rather than followed,
    // so a cyclic object cannot recurse without end.
    if (depth > 32 || v.isNull() || v.isUndefined())
        return nullptr;
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return _number(v.toNumber());
    if (v.isString())
        return json::str(v.toString());
    if (v.isDate())
        return json::str(v.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    if (v.isArray()) {
        Json out = Json::array();
        const quint32 n = v.property(QStringLiteral("length")).toUInt();
        for (quint32 i = 0; i < n; ++i)
            out.push_back(_fromJs(v.property(i), depth + 1));
        return out;
    }
    // Arrays, dates and wrapped C++ values can also count as objects, so the plain object branch
    // has to come after their own tests.
    if (v.isVariant() || v.isQObject())
        return json::fromVariant(v.toVariant());
    if (v.isObject()) {
        Json out = Json::object();
        QJSValueIterator it(v);
        while (it.hasNext()) {
            it.next();
            out[json::str(it.name())] = _fromJs(it.value(), depth + 1);
        }
        return out;
    }
    return json::fromVariant(v.toVariant());
}

} // namespace

// Listing the font families needs a running QGuiApplication, so this must not be built before one
// exists.
LogViewRules::LogViewRules(QObject* parent)
    : QObject(parent), m_monoFont(logview::pickMonoFont(QFontDatabase::families()))
{}

QColor LogViewRules::levelColor(const QString& level) const
{
    return logview::levelColor(level);
}

QString LogViewRules::levelLabel(const QString& level) const
{
    return logview::levelLabel(level);
}

QVariantList LogViewRules::levelChoices(const QString& keyPrefix, const QVariant& selected) const
{
    // An undefined or null selection leaves this empty, and it then equals the choice that has no
    // value, because two empty optionals compare equal.
    std::optional<QString> current;
    if (selected.isValid() && !selected.isNull())
        current = selected.toString();
    QVariantList out;
    for (const logview::LevelChoice& choice : logview::levelChoices()) {
        QVariantMap row;
        row.insert(QStringLiteral("label"), choice.label);
        row.insert(QStringLiteral("value"), choice.value ? QVariant(*choice.value) : QVariant());
        row.insert(QStringLiteral("key"), logview::choiceKey(keyPrefix, choice.value));
        row.insert(QStringLiteral("selected"), choice.value == current);
        out << row;
    }
    return out;
}

QString LogViewRules::timeText(const QDateTime& time) const
{
    return logview::timeText(time);
}

bool LogViewRules::hasFields(const QJSValue& fields) const
{
    return logview::hasFields(fieldsJson(fields));
}

QString LogViewRules::fieldSummary(const QJSValue& fields) const
{
    return logview::fieldSummary(fieldsJson(fields));
}

QString LogViewRules::fieldsText(const QJSValue& fields) const
{
    return logview::fieldsText(fieldsJson(fields));
}

void LogViewRules::copyLine(const QString& copyText, const QJSValue& fields) const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(logview::copyLineText(copyText, fieldsJson(fields)));
}

// A string is parsed as JSON text, and anything but an object gives an empty one: "[1,2]" and
// broken text both end as no fields.
Json LogViewRules::fieldsJson(const QJSValue& fields)
{
    if (fields.isString()) {
        const auto parsed = json::parse(fields.toString().toUtf8());
        return parsed && parsed->is_object() ? *parsed : Json::object();
    }
    if (!fields.isObject() || fields.isArray() || fields.isDate() || fields.isCallable())
        return Json::object();
    Json out = _fromJs(fields, 0);
    // Checked again because a wrapped C++ value may convert to something other than an object.
    return out.is_object() ? out : Json::object();
}

} // namespace ombla

#include "moc_log_view_rules.cpp"
