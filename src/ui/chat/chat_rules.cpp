/*
 * Works out what the chat views show: time and typing lines, runs of messages, text with emoji
 * pictures in it, and the picker's tabs and cells. The free functions take typed values, and the
 * ChatRules methods at the end unwrap what script hands over and forward to them. Text is first
 * cut by emojiTextPieces() at the codes the catalog knows; a text without any is laid out plainly,
 * while _withPictures() leaves gaps of no-break spaces and finds where each picture stands over
 * its gap. The one thing kept here between calls is the width cache in _nbspWidth().
 */
#include "ui/chat/chat_rules.h"

#include "ui/art_view.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <QJSValue>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

QVariant _item(const models::PackItem& item)
{
    return QVariant::fromValue(item);
}

// Anything that is not a catalog counts as an empty one, so the text and picker functions go on
// without pack emoji.
models::PacksCatalog _catalog(const QVariant& v)
{
    return v.canConvert<models::PacksCatalog>() ? v.value<models::PacksCatalog>()
                                                : models::PacksCatalog{};
}

QStringList _strings(const QVariant& v)
{
    // An array from script may come wrapped in a QJSValue, which has to be turned into a plain
    // list before it converts to strings.
    const QVariant plain = v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    return plain.toStringList();
}

// Both kinds of cell have the same five keys, so a delegate can read them alike: a text cell fills
// "glyph" and leaves "item" empty, a custom cell does the reverse.
QVariantMap _textCell(const QString& key, const QString& text, const QString& label)
{
    return {{"key", key}, {"text", text}, {"label", label}, {"glyph", text}, {"item", QVariant()}};
}

QVariantMap _customCell(const models::PackItem& item)
{
    const QString token = item.token().value_or(QString());
    return {{"key", QStringLiteral("emoji-custom-") + item.shortcode.value_or(QString())},
            {"text", token},
            {"label", token},
            {"glyph", QString()},
            {"item", _item(item)}};
}

} // namespace

QString chatTime(const std::optional<QDateTime>& time)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime local = time->toLocalTime();
    const int h = local.time().hour();
    // Hours 0 and 12 both read 12: 00:05 gives "12:05 AM", 12:05 "12:05 PM" and 13:30 "1:30 PM".
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h12)
        .arg(local.time().minute(), 2, 10, QChar(u'0'))
        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// One user gives "A is typing", three give "A & B & C are typing". An empty list has no case of
// its own and gives " are typing" without a name.
QString typingLine(const QList<models::UserRef>& users)
{
    QStringList names;
    for (const models::UserRef& u : users)
        names << u.name();
    return names.join(QStringLiteral(" & ")) +
           (users.size() == 1 ? QStringLiteral(" is typing") : QStringLiteral(" are typing"));
}

QList<ChatRow> chatRows(const QList<models::ChatMessage>& messages, std::optional<qint64> myId)
{
    QList<ChatRow> rows;
    rows.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const models::ChatMessage& m = messages[i];
        ChatRow r;
        r.message = m;
        r.mine = myId && m.user.id == *myId;
        // A run is a stretch of neighbours from one sender. For senders 1, 1, 2 firstOfRun is
        // true, false, true and lastOfRun false, true, true; a message alone is both.
        r.firstOfRun = i == 0 || messages[i - 1].user.id != m.user.id;
        r.lastOfRun = i + 1 == messages.size() || messages[i + 1].user.id != m.user.id;
        r.emojiOnly = models::isEmojiOnly(m.text);
        rows.push_back(r);
    }
    return rows;
}

// Items without a shortcode are left out, which is what lets prepareChatText() read the shortcode
// of each result unchecked.
QList<models::PackItem> packEmoji(const models::PacksCatalog& catalog)
{
    QList<models::PackItem> out;
    for (const models::Pack& p : catalog.allEmoji())
        for (const models::PackItem& i : p.items)
            if (i.shortcode && !i.shortcode->isEmpty())
                out.push_back(i);
    return out;
}

QString prepareChatText(const QString& text, const models::PacksCatalog& catalog)
{
    QSet<QString> packCodes;
    for (const models::PackItem& i : packEmoji(catalog))
        packCodes.insert(*i.shortcode);
    // With no pack code to protect, the plain replacement does for the whole text.
    if (packCodes.isEmpty())
        return models::replaceEmojiShortcodes(text);
    QString out;
    qsizetype from = 0;
    auto it = models::codeInTextPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the last match and this one; the rest after the last match
        // follows the loop.
        out += QStringView(text).mid(from, m.capturedStart() - from);
        const QString code = m.captured(1);
        const auto builtin = models::emojiShortcodes().constFind(code);
        // A pack's code wins over a built-in one of the same name: it stays as typed, for
        // emojiTextPieces() to find later. A code nobody knows stays as typed too.
        if (packCodes.contains(code) || builtin == models::emojiShortcodes().constEnd())
            out += m.captured(0);
        else
            out += *builtin;
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

namespace {

// Words that keep the white space after them.
void _appendWords(QList<EmojiPiece>& out, QStringView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only the last space of a run ends a piece, so "Hi  there you" becomes "Hi  ", "there "
        // and "you", and the pieces joined give the text back unchanged.
        const bool boundary = text[i].isSpace() && (i + 1 == text.size() || !text[i + 1].isSpace());
        if (boundary) {
            out.push_back(EmojiPiece{text.mid(start, i + 1 - start).toString(), false, {}, {}});
            start = i + 1;
        }
    }
    if (start < text.size())
        out.push_back(EmojiPiece{text.mid(start).toString(), false, {}, {}});
}

} // namespace

QList<EmojiPiece> emojiTextPieces(const QString& text, const models::PacksCatalog& catalog)
{
    const EmojiPiece plain{text, false, {}, {}};
    // A code needs a colon, so most plain messages skip the pattern and the catalog.
    if (!text.contains(u':'))
        return {plain};
    QList<EmojiPiece> out;
    qsizetype from = 0;
    bool replaced = false;
    auto it = models::shortcodePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // For an unknown code `from` stays where it is, so the code's own text goes out with the
        // next plain stretch.
        const auto item = catalog.emojiFor(m.captured(0));
        if (!item)
            continue;
        _appendWords(out, QStringView(text).mid(from, m.capturedStart() - from));
        // The place in the text is part of the key, so the same emoji used twice gets two
        // different keys.
        out.push_back(EmojiPiece{
            m.captured(0), true, *item,
            QStringLiteral("inline-emoji-%1-%2").arg(m.captured(1)).arg(m.capturedStart())});
        from = m.capturedEnd();
        replaced = true;
    }
    // A text with nothing replaced comes back whole as one plain piece. The layout functions know
    // it by that, and must check `picture` too, since a lone emoji is also a single piece.
    if (!replaced)
        return {plain};
    _appendWords(out, QStringView(text).mid(from));
    return out;
}

QFont chatFont(double pixelSize)
{
    QFont font = QGuiApplication::font();
    // Qt takes whole pixel sizes above zero: 13.6 becomes 14 and 0.2 becomes 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    return font;
}

QVariantList EmojiTextLayout::pictureList() const
{
    QVariantList out;
    for (const EmojiPicture& p : pictures)
        out.push_back(QVariant::fromValue(p));
    return out;
}

namespace {

// As a text item lays out: design metrics, wrapping at words or, for a
// word longer than the line, anywhere; a line break as a line separator.
void _layOut(QTextLayout& layout, const QString& s, const QFont& font, double width,
             Qt::LayoutDirection direction = Qt::LeftToRight)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setTextDirection(direction);
    QString shown = s;
    // QTextLayout breaks at a line separator, not at '\n'. One character replaces one, so
    // positions counted in `s` hold in the layout as well.
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line needs its width before the next is created, as the width decides where the next
    // one begins.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
}

// The width of a no-break space, once per font: views lay out a message
// each.
double _nbspWidth(const QFont& font)
{
    // The cache is shared and has no lock, so the layout functions that use it belong on one
    // thread.
    static QHash<QString, double> spaces;
    const QString key = font.key();
    auto known = spaces.constFind(key);
    if (known == spaces.constEnd()) {
        QTextLayout space;
        // A width of 1e6 rules out wrapping. The cursor's place after the character is read
        // because a line's natural width leaves out white space at its end.
        _layOut(space, QString(QChar::Nbsp), font, 1e6);
        known = spaces.insert(key, space.lineCount() > 0 ? space.lineAt(0).cursorToX(1) : 0);
    }
    return *known;
}

// A plain text as a text item wraps it: its lines at their own height, as
// wide as its one line, or its widest line when it only breaks where the
// text does, or the whole width once it wraps.
EmojiTextLayout _plainInto(QTextLayout& layout, const QString& text, const QFont& font,
                           double maxWidth)
{
    EmojiTextLayout out;
    out.text = text;
    out.pictureSize = font.pixelSize() * 1.4;
    out.wrapWidth = maxWidth;
    // The direction follows the text itself here, while _withPictures() keeps the default, left to
    // right.
    _layOut(layout, text, font, maxWidth, text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    out.lineCount = layout.lineCount();
    double widest = 0;
    double height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        widest = std::max(widest, line.naturalTextWidth());
        height += line.height();
    }
    // With a maxWidth of 200 and a widest line of 80.2, a single line or a text with its own
    // breaks is 81 wide; a text without breaks that wraps is 200.
    out.width = text.contains(u'\n') ? std::min(std::ceil(widest), maxWidth)
                : out.lineCount > 1  ? maxWidth
                                     : std::ceil(widest);
    out.height = height;
    return out;
}

} // namespace

static EmojiTextLayout _withPictures(QTextLayout& layout, const QList<EmojiPiece>& pieces,
                                     const QFont& font, double maxWidth);

// For a plain text only the text and the picture size are filled in, not the width, height or line
// count. layoutEmojiTextInto() measures those as well.
EmojiTextLayout layoutEmojiText(const QString& text, const models::PacksCatalog& catalog,
                                const QFont& font, double maxWidth)
{
    const QList<EmojiPiece> pieces = emojiTextPieces(text, catalog);
    if (pieces.size() == 1 && !pieces[0].picture) {
        // The text item lays a plain text out by itself.
        EmojiTextLayout out;
        out.text = text;
        out.pictureSize = font.pixelSize() * 1.4;
        return out;
    }
    QTextLayout layout;
    return _withPictures(layout, pieces, font, maxWidth);
}

// Leaves the finished lines in the caller's layout, ready to be drawn, and measures plain texts
// too. The layout must outlive any use of those lines.
EmojiTextLayout layoutEmojiTextInto(QTextLayout& layout, const QString& text,
                                    const models::PacksCatalog& catalog, const QFont& font,
                                    double maxWidth)
{
    const QList<EmojiPiece> pieces = emojiTextPieces(text, catalog);
    if (pieces.size() == 1 && !pieces[0].picture)
        return _plainInto(layout, text, font, maxWidth);
    return _withPictures(layout, pieces, font, maxWidth);
}

static EmojiTextLayout _withPictures(QTextLayout& layout, const QList<EmojiPiece>& pieces,
                                     const QFont& font, double maxWidth)
{
    EmojiTextLayout out;
    out.pictureSize = font.pixelSize() * 1.4;
    const double nbsp = _nbspWidth(font);
    // As many spaces as come nearest to the picture's width: a picture of 21 over spaces of 4 gets
    // 5, a gap of 20. At least one is needed to give the picture a position, and the test keeps a
    // zero width out of the division.
    const int gap = nbsp > 0 ? std::max(1, qRound(out.pictureSize / nbsp)) : 1;

    QString shown;
    QList<qsizetype> starts;
    for (const EmojiPiece& p : pieces) {
        if (!p.picture) {
            shown += p.text;
            continue;
        }
        // `starts` and out.pictures grow together, so the same index means the same picture in
        // both; x and y are filled in once the lines are settled.
        starts.push_back(shown.size());
        out.pictures.push_back(EmojiPicture{p.item, p.key, 0, 0});
        shown += QString(gap, QChar::Nbsp);
    }
    out.plain = false;
    out.wrapWidth = maxWidth;
    // Every line gets the same height, enough for a picture even where it has none. The y of the
    // pictures and the total height below both count on that.
    out.lineHeight = std::max(out.pictureSize, std::ceil(QFontMetricsF(font).height()));

    // A gap is white space, which a line lets hang past its end: a picture
    // that would stand past the end of its line starts the next one, as a
    // word would. Where each gap starts is kept from the pass that finds
    // none too far: finding it is the costly part of the layout.
    const double gapWidth = gap * nbsp;
    QList<double> xs(starts.size());
    // Each pass lays the text out and looks for the first picture past the end of its line. A
    // break before it moves all that follows, so the later ones are judged again on the next pass.
    // The count of passes is bounded by the number of pictures.
    for (qsizetype moved = 0;; ++moved) {
        _layOut(layout, shown, font, maxWidth);
        qsizetype over = -1;
        for (qsizetype i = 0; i < starts.size() && over < 0; ++i) {
            const QTextLine line = layout.lineForTextPosition(int(starts[i]));
            xs[i] = line.isValid() ? line.cursorToX(int(starts[i])) : 0;
            // A picture already at the start of its line stays even if it is too wide, since
            // another break would only add an empty line. With maxWidth 200 and a picture of 21,
            // an x of 185 ends at 206 and moves, while 179 ends at 200 and stays; the half pixel
            // allows for rounding.
            if (line.isValid() && starts[i] > line.textStart() &&
                xs[i] + std::max(gapWidth, out.pictureSize) > maxWidth + 0.5)
                over = i;
        }
        if (over < 0 || moved > starts.size())
            break;
        // The break takes one place in the text, so this gap and those after it shift by one to
        // keep pointing at their spaces.
        shown.insert(starts[over], u'\n');
        for (qsizetype i = over; i < starts.size(); ++i)
            ++starts[i];
    }
    out.text = shown;
    out.lineCount = layout.lineCount();
    QList<double> widths(layout.lineCount());
    for (int i = 0; i < layout.lineCount(); ++i)
        widths[i] = layout.lineAt(i).naturalTextWidth();
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QTextLine line = layout.lineForTextPosition(int(starts[i]));
        if (!line.isValid())
            continue;
        // Centres the picture on its gap: 21 over a gap of 20 starts half a pixel before it.
        out.pictures[i].x = xs[i] + (gapWidth - out.pictureSize) / 2;
        // Taken from the line's number, not from its own y, because the layout's natural line
        // heights can differ from lineHeight.
        out.pictures[i].y = line.lineNumber() * out.lineHeight;
        // A gap at the end of a line is not in its natural width.
        widths[line.lineNumber()] = std::max(widths[line.lineNumber()], xs[i] + gapWidth);
    }
    // Wrapped, the text takes the whole width, as a wrapped text item does.
    out.width = out.lineCount > 1 ? maxWidth : std::ceil(widths.value(0));
    out.height = out.lineCount * out.lineHeight;
    return out;
}

QString builtinEmojiPicture(const models::PackItem& item)
{
    for (const models::PackItem& b : models::builtinEmojiPack().items) {
        // Both id and shortcode must match, so another pack's emoji with the same code does not
        // get the built-in picture. The last test rules out two items that match only by having no
        // shortcode.
        if (b.id == item.id && b.shortcode == item.shortcode && b.shortcode)
            return QStringLiteral(":/assets/emoji/") + *b.shortcode + QStringLiteral(".png");
    }
    return {};
}

// The tabs run Recent, the categories, Ours, and the first and last appear only when they have
// something to show. An index therefore shifts by one when the first recent emoji comes in.
QList<PickerTab> pickerTabs(const QStringList& recent, const models::PacksCatalog& catalog)
{
    QList<PickerTab> tabs;
    if (!recent.isEmpty())
        tabs.push_back({QStringLiteral("Recent"), QStringLiteral("🕘"), QStringLiteral("recent")});
    for (const models::EmojiCategory& c : models::emojiCategories())
        tabs.push_back({c.name, c.icon, QStringLiteral("category")});
    if (!packEmoji(catalog).isEmpty())
        tabs.push_back({QStringLiteral("Ours"), QStringLiteral("⭐"), QStringLiteral("ours")});
    return tabs;
}

int clampPickerTab(int tab, int count)
{
    // Tab 9 of 8 becomes 7 and -1 becomes 0. With a count of 0 the upper bound is held at 0, as
    // std::clamp needs ordered bounds; the 0 it gives is then no usable index.
    return std::clamp(tab, 0, std::max(0, count - 1));
}

QVariantList pickerCells(const PickerTab& tab, const QStringList& recent,
                         const models::PacksCatalog& catalog)
{
    QVariantList cells;
    if (tab.kind == u"recent") {
        const QList<models::PackItem> pack = packEmoji(catalog);
        for (const QString& text : recent) {
            // Recents are kept as text only, so the item is looked up by its token. One that no
            // pack has any more falls back to a cell showing that text.
            const auto known =
                std::find_if(pack.begin(), pack.end(),
                             [&](const models::PackItem& i) { return i.token() == text; });
            if (known != pack.end())
                cells.push_back(_customCell(*known));
            else
                cells.push_back(_textCell(QStringLiteral("emoji-recent-") + text, text, QString()));
        }
    } else if (tab.kind == u"ours") {
        for (const models::PackItem& i : packEmoji(catalog))
            cells.push_back(_customCell(i));
    } else {
        for (const models::EmojiCategory& c : models::emojiCategories()) {
            // Categories are matched by name, and a name that matches none leaves the list empty.
            if (c.name != tab.name)
                continue;
            for (const models::EmojiEntry& e : c.entries)
                cells.push_back(_textCell(QStringLiteral("emoji-") + e.code(), e.emoji,
                                          u':' + e.code() + u':'));
            break;
        }
    }
    return cells;
}

QString fitToGraphemes(const QString& text, int most)
{
    // Counts what a reader sees as one character, so an emoji made of several code points counts
    // once and is never cut apart. "abc" with most 2 stops at the second boundary and gives "ab".
    // `most` has to be 1 or more: 0 never equals the count, and the whole text comes back.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count == most)
            return text.left(finder.position());
    }
    return text;
}

QList<models::ChatMessage> chatMessagesOf(const QVariant& value)
{
    // The forms are tried from the cheapest on: the typed list, then a value with a "messages"
    // property, then a script array read item by item.
    if (value.canConvert<QList<models::ChatMessage>>())
        return value.value<QList<models::ChatMessage>>();
    // A chat state handed over whole: its list as it is, not through a
    // script array of every message.
    if (const QMetaObject* state = value.metaType().metaObject();
        state && !(value.metaType().flags() & QMetaType::PointerToQObject)) {
        const int at = state->indexOfProperty("messages");
        if (at >= 0) {
            const QVariant list = state->property(at).readOnGadget(value.constData());
            if (list.canConvert<QList<models::ChatMessage>>())
                return list.value<QList<models::ChatMessage>>();
        }
    }
    const QVariant plain =
        value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    QList<models::ChatMessage> out;
    // Items that are not messages are passed over, so the result may be shorter than the array.
    for (const QVariant& v : plain.toList())
        if (v.canConvert<models::ChatMessage>())
            out.push_back(v.value<models::ChatMessage>());
    return out;
}

QString ChatRules::time(const QVariant& createdAt) const
{
    if (!createdAt.isValid() || createdAt.isNull())
        return {};
    // A value that does not convert gives an invalid time, for which chatTime() returns an empty
    // text.
    return chatTime(createdAt.toDateTime());
}

QString ChatRules::typingLine(const QVariant& users) const
{
    QList<models::UserRef> list;
    if (users.canConvert<QList<models::UserRef>>()) {
        list = users.value<QList<models::UserRef>>();
    } else {
        const QVariant plain =
            users.canConvert<QJSValue>() ? users.value<QJSValue>().toVariant() : users;
        for (const QVariant& v : plain.toList())
            list.push_back(v.value<models::UserRef>());
    }
    // The namespace is needed, as the method's own name hides the free function.
    return ombla::typingLine(list);
}

QString ChatRules::prepare(const QString& text, const QVariant& catalog) const
{
    return prepareChatText(text, _catalog(catalog));
}

QVariant ChatRules::layout(const QString& text, const QVariant& catalog, double pixelSize,
                           double maxWidth) const
{
    return QVariant::fromValue(
        layoutEmojiText(text, _catalog(catalog), chatFont(pixelSize), maxWidth));
}

QVariant ChatRules::emojiFor(const QString& token, const QVariant& catalog) const
{
    // Ordinary text is turned away before the catalog is unpacked and searched.
    if (!models::isCustomToken(token))
        return {};
    const auto item = _catalog(catalog).emojiFor(token);
    return item ? _item(*item) : QVariant();
}

QString ChatRules::pictureOf(const QVariant& value) const
{
    if (!value.canConvert<models::PackItem>())
        return {};
    const models::PackItem item = value.value<models::PackItem>();
    // The bundled picture is preferred even when the item has a url. Its path starts with ":/", so
    // "qrc" in front makes it a url that QML can load.
    if (const QString builtin = builtinEmojiPicture(item); !builtin.isEmpty())
        return QStringLiteral("qrc") + builtin;
    if (!item.url || item.url->isEmpty())
        return {};
    return ArtImage{*item.url, std::nullopt}.url().toString();
}

QVariantList ChatRules::tabs(const QVariant& recent, const QVariant& catalog) const
{
    QVariantList out;
    for (const PickerTab& t : pickerTabs(_strings(recent), _catalog(catalog)))
        out.push_back(QVariantMap{{"name", t.name}, {"icon", t.icon}, {"kind", t.kind}});
    return out;
}

QVariantList ChatRules::cells(int tab, const QVariant& recent, const QVariant& catalog) const
{
    const QStringList r = _strings(recent);
    const models::PacksCatalog c = _catalog(catalog);
    // Built from the same recents and catalog as tabs(), so an index from there means the same tab
    // here. If the list has since become shorter, the clamp picks its last tab.
    const QList<PickerTab> all = pickerTabs(r, c);
    if (all.isEmpty())
        return {};
    return pickerCells(all[clampPickerTab(tab, int(all.size()))], r, c);
}

QVariant ChatRules::emptyCatalog() const
{
    // Gives script a value of the type that _catalog() accepts, for use before a real catalog is
    // there.
    return QVariant::fromValue(models::PacksCatalog{});
}

} // namespace ombla

#include "moc_chat_rules.cpp"
