/*
 * Derives three values from the people list: the pinned people to show clocks for, the people who
 * can be pinned, and the number who keep their place private. The providers get the list through
 * currentPeople, which watches it, so a new list recomputes them. The filtering sits in two plain
 * functions that work on lists alone.
 */
#include "services/clock_people.h"

#include "services/home_clocks.h"
#include "services/people_list.h"

#include <QHash>

namespace ombla {

namespace {

// While the list has no value yet this answers an empty list, so the count reads 0 rather than
// waiting.
QList<models::Person> currentPeople(reg::Ref& ref)
{
    const auto& people = ref.watch(peopleProvider);
    return people.value ? *people.value : QList<models::Person>{};
}

} // namespace

QList<models::Person> pinnedClockPeople(const QList<qint64>& pinned,
                                        const QList<models::Person>& people)
{
    // Holds pointers into people, so the map must not outlive that list. For a repeated id the
    // later person wins.
    QHash<qint64, const models::Person*> byId;
    for (const auto& p : people)
        byId.insert(p.user.id, &p);
    QList<models::Person> out;
    // Walking the pins, not the people, gives pin order: pins 7, 3 over people 3, 7 give 7, 3.
    for (qint64 id : pinned) {
        const auto found = byId.constFind(id);
        if (found != byId.constEnd() && (*found)->placeShared)
            out.push_back(**found);
    }
    return out;
}

QList<models::Person> clockCandidates(const QList<models::Person>& people)
{
    QList<models::Person> out;
    for (const auto& p : people) {
        if (p.placeShared)
            out.push_back(p);
    }
    return out;
}

const reg::ValueProvider<QList<models::Person>>
    clockPeopleProvider("clockPeopleProvider", [](reg::Ref& ref) {
        const QList<qint64> pinned = ref.watch(homeClocksProvider);
        if (pinned.isEmpty())
            return QList<models::Person>{};
        return pinnedClockPeople(pinned, currentPeople(ref));
    });

const reg::ValueProvider<QList<models::Person>>
    clockCandidatesProvider("clockCandidatesProvider",
                            [](reg::Ref& ref) { return clockCandidates(currentPeople(ref)); });

const reg::ValueProvider<int> privatePlaceCountProvider("privatePlaceCountProvider",
                                                        [](reg::Ref& ref) {
                                                            int n = 0;
                                                            for (const auto& p : currentPeople(ref))
                                                                n += p.placeShared ? 0 : 1;
                                                            return n;
                                                        });

} // namespace ombla
