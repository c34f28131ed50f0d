#pragma once

// The words and numbers of the year recap: how people are named, how
// minutes are told, the recap's title and the home banner's line. The story
// speaks fixed English whatever the device's language.

#include "api/models/circle_models.h"
#include "api/models/user_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombla::recap {

// a ÷ b rounded to the nearest whole number, halves away from zero
// (0 < b < 2^62). Exact for every a: the totals a recap adds up stop at
// the ends of the range.
qint64 divideRounded(qint64 a, qint64 b);

// "Us" for nobody; "Ada"; "Olive, Sam & Ada". A user is named by the
// display name, else the user name.
QString names(const QList<models::User>& users);

// "1 minute", "0 minutes", "119 minutes"; from 120 minutes on the rounded
// hours: "2 hours", "3 hours" for 150.
QString hours(qint64 minutes);

// The title of a recap from its group and the group's label: "Our Year",
// "Your Year", "Our Year · Movie club", "Your Year with Ada".
QString title(const std::optional<models::GroupView>& group, const std::optional<QString>& label);

// The home banner's line under its title, from the year's minutes and
// nights together (0 and 0 while the recap is loading or failed).
QString bannerLine(qint64 totalMinutes, qint64 sessions);

// The English grouped form of a counter: 1,234.
QString grouped(qint64 value);

} // namespace ombla::recap
