/*
 * Builds grid cards from download jobs, and a letter index over cards. downloadedCards walks the
 * jobs once, then hands its cards to filterCards and sortCards. localLetters records positions in
 * the list it is given, so it needs the cards in their final order.
 */
#include "services/downloaded_cards.h"

#include "services/library_snapshot.h"

#include <QHash>
#include <QSet>

namespace ombla {

namespace {

models::TitleCard _cardOf(const FileSnapshot& file)
{
    models::TitleCard card;
    card.id = file.titleId;
    card.kind = file.kind;
    card.name = file.titleName;
    card.year = file.year;
    card.poster = file.poster;
    card.backdrop = file.backdrop;
    card.logo = file.logo;
    card.availability = QStringLiteral("available");
    return card;
}

} // namespace

QList<models::TitleCard>
downloadedCards(const std::vector<DownloadJob>& jobs, const std::optional<QString>& genre,
                const QString& kind, const QString& order,
                const std::optional<QList<models::TitleCard>>& catalogCards, const QString& sort)
{
    // Maps a title id to its position in catalogCards, which avoids copying cards; for a repeated
    // id the last position wins.
    QHash<qint64, qsizetype> catalog;
    if (catalogCards) {
        for (qsizetype i = 0; i < catalogCards->size(); ++i)
            catalog.insert(catalogCards->at(i).id, i);
    }
    QList<models::TitleCard> cards;
    QSet<qint64> seen;
    for (const DownloadJob& job : jobs) {
        // The kind is tested before the title is marked as seen, so a job of another kind does not
        // use up the title. Ten jobs of one series give one card.
        if (job.file.kind != kind || seen.contains(job.file.titleId))
            continue;
        seen.insert(job.file.titleId);
        const auto it = catalog.constFind(job.file.titleId);
        cards.push_back(it != catalog.constEnd() ? catalogCards->at(*it) : _cardOf(job.file));
    }
    return sortCards(filterCards(cards, genre), sort, order);
}

QList<models::LetterIndex> localLetters(const QList<models::TitleCard>& cards)
{
    QList<models::LetterIndex> out;
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QString& name = cards[i].name;
        QString letter = QStringLiteral("#");
        if (!name.isEmpty()) {
            // An accented first letter stays outside A to Z: "é" becomes "É" and is filed under
            // "#".
            const QString upper = QString(name.front()).toUpper();
            if (upper.front() >= u'A' && upper.front() <= u'Z')
                letter = upper;
        }
        // For Alien, Arrival, Brazil the result is A at index 0 with count 2 and B at index 2 with
        // count 1.
        if (const auto it = at.constFind(letter); it != at.constEnd()) {
            ++out[*it].count;
            continue;
        }
        at.insert(letter, out.size());
        models::LetterIndex entry;
        entry.letter = letter;
        entry.index = i;
        entry.count = 1;
        out.push_back(entry);
    }
    return out;
}

} // namespace ombla
