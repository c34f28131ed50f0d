#pragma once

#include "api/models/group_words.h"
#include "api/models/people_models.h"
#include "registry/registry.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace ombla {

// The words of the current group. Until the social state names the people
// of the chosen circle, the group is the user and one other person, in the
// warm tone.
inline const reg::ValueProvider<models::GroupWords>
    groupWordsProvider("groupWordsProvider", [](reg::Ref&) {
        models::GroupWords words;
        words.count = 2;
        words.tone = models::GroupTone::warm;
        return words;
    });

// The people of the current circle scope; empty until the social state
// loads them.
QCoro::Task<QList<models::Person>> loadPeople(reg::Ref ref);
inline const reg::AsyncProvider<QList<models::Person>> peopleProvider("peopleProvider", loadPeople);

} // namespace ombla
