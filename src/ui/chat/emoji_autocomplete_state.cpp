/*
 * Turns the text before a field's caret into a short list of emoji suggestions, and a pick back
 * into new field text. update() finds the query, builds the list and records the range that the
 * typed code takes up, colon included. pick() later replaces that range, so it must be given the
 * text that update() last saw. The list, the range and the highlight are shared by the methods,
 * and the signals go out after the member they report has changed.
 */
#include "ui/chat/emoji_autocomplete_state.h"

#include "ui/chat/chat_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace ombla {

QString EmojiSuggestion::insert() const
{
    // Without a pack item the built-in entry is read unchecked, so one of the two has to be set. A
    // pack item that has no token inserts nothing.
    return item ? item->token().value_or(QString()) : entry->emoji;
}

QString EmojiSuggestion::code() const
{
    return item ? item->shortcode.value_or(QString()) : entry->code();
}

std::optional<QString> shortcodeQuery(const QString& beforeCaret)
{
    // "hi :smi" gives "smi". "10:30" gives none because its colon follows a digit, and ":smile:"
    // none because the closing colon is no code character. A lone colon or a code of more than 32
    // characters gives none either.
    static const QRegularExpression query(QStringLiteral("(?:^|\\s):([a-z0-9_+\\-]{1,32})$"));
    const QRegularExpressionMatch m = query.match(beforeCaret);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLower();
}

QList<EmojiSuggestion> emojiSuggestions(const QString& query, const models::PacksCatalog& catalog,
                                        int most)
{
    QList<models::PackItem> pack;
    // The shortcode is dereferenced here and in the sort without a check, so packEmoji() must
    // return only items that have one.
    for (const models::PackItem& i : packEmoji(catalog))
        if (i.shortcode->contains(query))
            pack.push_back(i);
    // For "cat", "cat_wave" comes before "bobcat" although b sorts earlier. Items with equal codes
    // keep the order packEmoji() gave them.
    std::stable_sort(pack.begin(), pack.end(),
                     [&](const models::PackItem& a, const models::PackItem& b) {
                         const bool as = a.shortcode->startsWith(query);
                         const bool bs = b.shortcode->startsWith(query);
                         if (as != bs)
                             return as;
                         return *a.shortcode < *b.shortcode;
                     });
    QList<EmojiSuggestion> out;
    for (const models::PackItem& i : pack)
        out.push_back(EmojiSuggestion{i, std::nullopt});
    for (const models::EmojiEntry& e : models::searchEmoji(query))
        out.push_back(EmojiSuggestion{std::nullopt, e});
    // Callers can lower the limit but not raise it above 6, and a negative one becomes 0, so
    // resize() never gets a negative size. Built-in emoji stand last and are cut first.
    const int cap = std::clamp(most, 0, 6);
    if (out.size() > cap)
        out.resize(cap);
    return out;
}

void EmojiAutocompleteState::setCatalog(const QVariant& catalog)
{
    // A value of another type empties the catalogue. Suggestions already on show stay as they are
    // until the next update().
    m_catalog = catalog.canConvert<models::PacksCatalog>() ? catalog.value<models::PacksCatalog>()
                                                           : models::PacksCatalog{};
    Q_EMIT catalogChanged();
}

void EmojiAutocompleteState::setMaxSuggestions(int most)
{
    if (most == m_max)
        return;
    m_max = most;
    Q_EMIT maxSuggestionsChanged();
}

QVariantList EmojiAutocompleteState::items() const
{
    QVariantList out;
    for (const EmojiSuggestion& s : m_items) {
        out.push_back(QVariantMap{{"code", s.code()},
                                  {"insert", s.insert()},
                                  {"emoji", s.entry ? s.entry->emoji : QString()},
                                  {"item", s.item ? QVariant::fromValue(*s.item) : QVariant()}});
    }
    return out;
}

void EmojiAutocompleteState::update(const QString& text, int caret)
{
    std::optional<QString> query;
    QString before;
    if (caret >= 0 && caret <= text.size()) {
        before = text.left(caret);
        query = shortcodeQuery(before);
        if (query && m_dismissed == before)
            query.reset();
    }
    QList<EmojiSuggestion> next;
    if (query)
        next = emojiSuggestions(*query, m_catalog, m_max);
    if (next.isEmpty())
        m_dismissed.reset();
    // The range runs from the colon to the caret: in "hi :smi" with the caret at 7 it starts at 7
    // - 3 - 1 = 3.
    m_range = query ? std::optional<std::pair<int, int>>({caret - int(query->size()) - 1, caret})
                    : std::nullopt;
    // Suggestions are made afresh, so any list with items is news.
    if (next.isEmpty() && m_items.isEmpty())
        return;
    setItems(std::move(next));
}

void EmojiAutocompleteState::setItems(QList<EmojiSuggestion> items)
{
    m_items = std::move(items);
    // The highlight keeps its index, not its emoji, and returns to the first row when the new list
    // is too short for it.
    if (m_selected < 0 || m_selected >= m_items.size())
        setSelected(0);
    Q_EMIT itemsChanged();
}

void EmojiAutocompleteState::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    Q_EMIT selectedChanged();
}

void EmojiAutocompleteState::moveDown()
{
    // The check also keeps the modulo from dividing by zero.
    if (!m_items.isEmpty())
        setSelected((m_selected + 1) % int(m_items.size()));
}

void EmojiAutocompleteState::moveUp()
{
    // Adding the size first keeps the remainder from going negative: from 0 in a list of 5, (0 - 1
    // + 5) % 5 = 4.
    if (!m_items.isEmpty())
        setSelected((m_selected - 1 + int(m_items.size())) % int(m_items.size()));
}

void EmojiAutocompleteState::dismiss(const QString& text, int caret)
{
    m_dismissed = text.left(std::clamp(caret, 0, int(text.size())));
    if (!m_items.isEmpty()) {
        m_items.clear();
        Q_EMIT itemsChanged();
    }
}

QVariantMap EmojiAutocompleteState::pick(const QString& text, int index) const
{
    if (!m_range || index < 0 || index >= m_items.size())
        return {};
    const auto [from, to] = *m_range;
    // The range was measured on an earlier text, so one that no longer fits is refused.
    if (from < 0 || to > text.size() || from > to)
        return {};
    // The space ends the code, so the caret lands where no query is open. Sizes are in UTF-16
    // units: a two-unit emoji replacing 3 to 7 leaves the caret at 6.
    const QString inserted = m_items[index].insert() + u' ';
    QString next = text;
    next.replace(from, to - from, inserted);
    return {{"text", next}, {"caret", from + int(inserted.size())}};
}

} // namespace ombla

#include "moc_emoji_autocomplete_state.cpp"
