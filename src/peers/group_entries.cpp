/*
 * Answers a request for people with an empty list, awaiting nothing.
 */
#include "peers/group_entries.h"

namespace ombla {

QCoro::Task<QList<models::Person>> loadPeople(reg::Ref)
{
    co_return QList<models::Person>{};
}

} // namespace ombla
