/*
 * Builds the record that describes a group and turns it into short phrases for the interface.
 * groupWordsFor fills count, tone and names from the people other than the user; the phrase
 * methods read just count or tone when called, so a changed field shows in the next phrase.
 * groupNames works apart from the record and joins the list it is given.
 */
#include "api/models/group_words.h"

namespace ombla::models {

QString GroupWords::youAll() const
{
    if (count <= 2)
        return QStringLiteral("you both");
    if (count == 3)
        return QStringLiteral("you three");
    return QStringLiteral("everyone");
}

QString GroupWords::allWant() const
{
    if (count == 3)
        return QStringLiteral("you three want");
    if (count > 3)
        return QStringLiteral("everyone wants");
    return QStringLiteral("you both want");
}

QString GroupWords::want(qint64 wanting, qint64 total) const
{
    // For one or two people `wanting` is ignored; a larger group gets this phrase too when the
    // total is 0 or less. Otherwise 2 and 3 give "2 of 3 want this".
    if (count <= 2 || total <= 0)
        return QStringLiteral("You both want this");
    return QStringLiteral("%1 of %2 want this").arg(wanting).arg(total);
}

QString GroupWords::allFilter() const
{
    return count > 2 ? QStringLiteral("Everyone") : QStringLiteral("Both of us");
}

QString GroupWords::heart() const
{
    return tone == GroupTone::romantic ? QStringLiteral("❤️") : QStringLiteral("🍿");
}

QString GroupWords::sameBrain() const
{
    return QStringLiteral("Same brain 🧠") + heart();
}

GroupWords groupWordsFor(const QList<GroupPerson>& people,
                         const std::function<std::optional<QString>(qint64)>& labelWord,
                         bool coupleOnly, const std::function<bool(qint64)>& isPartner)
{
    GroupWords w;
    // `people` leaves the user out, hence the added one. An empty list gives 1, which the phrases
    // word like 2.
    w.count = people.size() + 1;
    // Romantic needs exactly one other person. isPartner is tested before the call because calling
    // an empty std::function throws.
    const bool couple =
        people.size() == 1 && (coupleOnly || (isPartner && isPartner(people.first().id)));
    w.tone = couple ? GroupTone::romantic : GroupTone::warm;
    for (const auto& p : people) {
        std::optional<QString> word = labelWord ? labelWord(p.id) : std::nullopt;
        w.names.push_back(word.value_or(p.name));
    }
    return w;
}

QString groupNames(const QStringList& names, int max)
{
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first();
    // With max 3, four names give "A, B, C & 1 more", while three are not over the limit and end
    // as "A, B & C".
    if (names.size() > max) {
        const int shown = std::max(max, 0);
        return names.mid(0, shown).join(QStringLiteral(", ")) + QStringLiteral(" & ") +
               QString::number(names.size() - shown) + QStringLiteral(" more");
    }
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" & ") +
           names.last();
}

} // namespace ombla::models

#include "moc_group_words.cpp"
