#pragma once

// The rules of the short-code suggestions over a text field: when a query
// is being typed, which emoji it offers, the highlight, the dismissal at one
// point of the text, and what a pick writes into the field.

#include "api/models/emoji_table.h"
#include "api/models/pack_models.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

struct EmojiSuggestion
{
    // Exactly one of the two.
    std::optional<models::PackItem> item;
    std::optional<models::EmojiEntry> entry;

    QString insert() const;
    QString code() const;
};

// The query before the caret: the code typed after a colon that starts the
// text or follows white space; none when the text before the caret ends
// otherwise.
std::optional<QString> shortcodeQuery(const QString& beforeCaret);
// Pack emoji containing the query (those starting with it first, then by
// code), then the built-in ones, at most `most`.
QList<EmojiSuggestion> emojiSuggestions(const QString& query, const models::PacksCatalog& catalog,
                                        int most = 6);

class EmojiAutocompleteState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(
        int maxSuggestions READ maxSuggestions WRITE setMaxSuggestions NOTIFY maxSuggestionsChanged)
    // [{code, insert, emoji, item}]: emoji is the built-in glyph, item the
    // pack emoji (undefined for a built-in one).
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(bool open READ open NOTIFY itemsChanged)
public:
    using QObject::QObject;

    QVariant catalog() const { return QVariant::fromValue(m_catalog); }
    void setCatalog(const QVariant& catalog);
    int maxSuggestions() const { return m_max; }
    void setMaxSuggestions(int most);
    QVariantList items() const;
    int selected() const { return m_selected; }
    bool open() const { return !m_items.isEmpty(); }

    // Every change of the field's text or caret.
    Q_INVOKABLE void update(const QString& text, int caret);
    Q_INVOKABLE void moveDown();
    Q_INVOKABLE void moveUp();
    // Escape: the list stays closed while the text before the caret is this.
    Q_INVOKABLE void dismiss(const QString& text, int caret);
    // {text, caret} after picking the suggestion at index; {} without a
    // range to replace.
    Q_INVOKABLE QVariantMap pick(const QString& text, int index) const;

    const QList<EmojiSuggestion>& suggestions() const { return m_items; }

Q_SIGNALS:
    void catalogChanged();
    void maxSuggestionsChanged();
    void itemsChanged();
    void selectedChanged();

private:
    void setItems(QList<EmojiSuggestion> items);
    void setSelected(int index);

    models::PacksCatalog m_catalog;
    int m_max = 6;
    QList<EmojiSuggestion> m_items;
    int m_selected = 0;
    std::optional<std::pair<int, int>> m_range;
    std::optional<QString> m_dismissed;
};

} // namespace ombla
