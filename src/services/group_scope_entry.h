#pragma once

// The group the social views are about, and how they word it: the scope
// every scoped request uses, the picked people with their names, the
// group's size and words, whether the circle switcher is worth showing,
// and the label of a group a payload describes. All derived, per account.

#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "api/models/date_models.h"
#include "api/models/group_words.h"
#include "registry/registry.h"
#include "services/circles.h"
#include "services/people_entries.h"

#include <QHash>
#include <QList>

#include <optional>

namespace ombla {

// Picked people (while the server offers groups and every one of them is a
// connection, or the connections still load), else the circle scope, else
// the default scope.
models::GroupScope buildGroupScope(reg::Ref& ref);
extern const reg::ValueProvider<models::GroupScope> groupScopeProvider;

// The picked people of the scope, in its order, named from the connections
// ("Someone" for an id that is not one).
QList<models::GroupPerson> buildGroupPeople(reg::Ref& ref);
extern const reg::ValueProvider<QList<models::GroupPerson>> groupPeopleProvider;

// The group's size, the user included.
int buildCircleSize(reg::Ref& ref);
extern const reg::ValueProvider<int> circleSizeProvider;

models::GroupWords buildGroupWords(reg::Ref& ref);
extern const reg::ValueProvider<models::GroupWords> groupWordsProvider;

// A circle of the user's own, or (with groups) any connection to pick from.
bool buildCircleSwitcherVisible(reg::Ref& ref);
extern const reg::ValueProvider<bool> circleSwitcherVisibleProvider;

using ConnectionsById = QHash<qint64, models::Connection>;

// The label of a group a payload is about; none for a solo view, an
// unknown circle, nobody named or any other kind.
std::optional<QString> groupLabelOf(const std::optional<models::GroupView>& view,
                                    const QList<models::Circle>& circles,
                                    const ConnectionsById& connectionsById);
// The same with the current circles and connections; a caller in a build
// is rebuilt when either changes.
std::optional<QString> groupLabel(reg::Ref& ref, const std::optional<models::GroupView>& view);

// The words for these people: labels and partner marks from the
// connections, and the only other person taken as the partner exactly
// when the server offers no social graph.
models::GroupWords wordsForPeople(reg::Ref& ref, const QList<models::GroupPerson>& people);
// The heart of those words: a red heart for a couple, popcorn otherwise.
QString heartFor(const QList<models::GroupPerson>& people, const ConnectionsById& connectionsById,
                 bool social);
// The heart of a movie date's people other than the signed-in user.
QString dateHeart(reg::Ref& ref, const models::MovieDate& date);

} // namespace ombla
