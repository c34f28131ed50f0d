/*
 * Turns a TV's JSON report into the maps and lists QML shows, and builds the commands sent back.
 * The nowOnTv functions work on optional JSON, while NowOnTvRules converts the QML values first,
 * treating undefined and null alike as absent. No state is kept between calls, so a drag in
 * progress has to be passed in each time.
 */
#include "ui/phone/now_on_tv.h"

#include "api/models/model_reading.h"
#include "core/format.h"
#include "tv/remote_screen.h"

#include <algorithm>

namespace ombla {

namespace nowOnTv {

namespace rd = models::reading;

QVariantMap face(const std::optional<Json>& report, std::optional<double> drag)
{
    QVariantMap out{{QStringLiteral("media"), false}, {QStringLiteral("playsNow"), false}};
    // A status line replaces the media fields altogether. The code below depends on statusLine()
    // giving one for a missing report, because it dereferences the report unchecked.
    if (const auto line = remoteScreen::statusLine(report)) {
        out[QStringLiteral("line")] = *line;
        return out;
    }
    const Json& s = *report;
    const Json& now = json::member(s, "now_playing");
    const double position =
        drag ? *drag : json::toDouble(json::member(s, "position_s")).value_or(0);
    const double duration = json::toDouble(json::member(s, "duration_s")).value_or(0);
    const Json& paused = json::member(s, "paused");
    out[QStringLiteral("media")] = true;
    out[QStringLiteral("title")] = rd::text(json::member(now, "title")).value_or(QString());
    if (const auto sub = rd::text(json::member(now, "subtitle")))
        out[QStringLiteral("subtitle")] = *sub;
    const bool known = duration > 0;
    out[QStringLiteral("seekEnabled")] = known;
    out[QStringLiteral("to")] = known ? duration : 1.0;
    // At position 100 of 90 the bar stands at 90, the left time still shows 100 and the right one
    // a rest of 0.
    out[QStringLiteral("value")] = known ? std::clamp(position, 0.0, duration) : 0.0;
    out[QStringLiteral("left")] = formatSeconds(position);
    out[QStringLiteral("right")] =
        QStringLiteral("-") +
        formatSeconds(std::clamp(duration - position, 0.0, std::max(duration, 0.0)));
    // Only an explicit false counts as playing; a missing or non-boolean "paused" leaves this
    // false.
    out[QStringLiteral("playsNow")] = paused.is_boolean() && !paused.get<bool>();
    return out;
}

// Gives ids one text form so they can be compared: the number 3 and the string "3" both become
// "3". Seventeen significant digits are enough to tell any two doubles apart.
QString idText(const Json& id)
{
    if (id.is_string())
        return QString::fromStdString(id.get<std::string>());
    if (id.is_number())
        return QString::number(id.get<double>(), 'g', 17);
    return rd::printedText(id).value_or(QString());
}

QVariantList tracks(const std::optional<Json>& report, const QString& kind)
{
    if (!report)
        return {};
    const Json& all = json::member(*report, "tracks");
    const std::string key = kind.toStdString();
    const Json& list = json::member(all, key);
    if (!list.is_array())
        return {};
    // The kind names both keys: for "audio" the list is under "audio" and the current id under
    // "audio_id".
    const Json& current = json::member(all, key + "_id");
    const QString currentText = current.is_null() ? QString() : idText(current);
    QVariantList out;
    // Entries that aren't objects are skipped, and a missing label falls back to the id. Without a
    // current id no entry is marked, not even one whose own id is empty.
    for (const Json& entry : list) {
        if (!entry.is_object())
            continue;
        const QString id = idText(json::member(entry, "id"));
        const Json& label = json::member(entry, "label");
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("label"), label.is_null() ? id : idText(label)},
                           {QStringLiteral("current"), !current.is_null() && id == currentText}};
    }
    return out;
}

} // namespace nowOnTv

namespace {
std::optional<Json> reportOf(const QVariant& report)
{
    if (!report.isValid() || report.isNull())
        return std::nullopt;
    return json::fromVariant(report);
}
} // namespace

QVariantMap NowOnTvRules::face(const QVariant& report, const QVariant& drag) const
{
    // A drag to 0 is a real position, so absence is tested on the variant and not on its number.
    std::optional<double> held;
    if (drag.isValid() && !drag.isNull())
        held = drag.toDouble();
    return nowOnTv::face(reportOf(report), held);
}

QVariantList NowOnTvRules::tracks(const QVariant& report, const QString& kind) const
{
    return nowOnTv::tracks(reportOf(report), kind);
}

QVariantMap NowOnTvRules::volumeCommand(int step) const
{
    return json::toVariant(remoteScreen::volumeCommand(step)).toMap();
}

QVariantMap NowOnTvRules::trackCommand(const QString& kind, const QVariant& id) const
{
    QVariantMap out{{QStringLiteral("action"), QStringLiteral("track")},
                    {QStringLiteral("kind"), kind}};
    // Without an id the "value" key is left out entirely instead of being sent empty.
    if (id.isValid() && !id.isNull())
        out[QStringLiteral("value")] = id.toString();
    return out;
}

} // namespace ombla
