#pragma once

// The people whose clocks home shows (pinned and sharing their place) and
// the people who can be pinned (those sharing their place), both from the
// people list of the current circle scope.

#include "api/models/people_models.h"
#include "registry/registry.h"

#include <QList>

namespace ombla {

// The pinned ids that match someone of the list who shares their place,
// in pin order; the others stay pinned and come back when they match.
QList<models::Person> pinnedClockPeople(const QList<qint64>& pinned,
                                        const QList<models::Person>& people);
QList<models::Person> clockCandidates(const QList<models::Person>& people);

// Reads no people list while nothing is pinned.
extern const reg::ValueProvider<QList<models::Person>> clockPeopleProvider;
extern const reg::ValueProvider<QList<models::Person>> clockCandidatesProvider;
// The people of the list who keep their place to themselves.
extern const reg::ValueProvider<int> privatePlaceCountProvider;

} // namespace ombla
