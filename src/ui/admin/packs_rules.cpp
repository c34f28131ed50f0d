#include "ui/admin/packs_rules.h"

#include <QRegularExpression>

namespace ombla {

std::optional<QString> shortcodeError(const QString& trimmed)
{
    static const QRegularExpression pattern(QStringLiteral("^:?[a-z0-9_]{2,32}:?$"));
    if (pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return QStringLiteral("2–32 lowercase letters, digits or _");
}

QString withoutColons(const QString& text)
{
    QString out = text;
    out.remove(u':');
    return out;
}

TextSave textSave(const QString& typed, const QString& check)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    if (check == u"shortcode") {
        if (auto error = shortcodeError(text))
            return {TextSave::Outcome::refuse, *error};
    }
    return {TextSave::Outcome::answer, text};
}

std::optional<ItemFieldDialog> itemFieldDialog(const models::PackItem& item, const QString& field)
{
    if (field == u"name")
        return ItemFieldDialog{QStringLiteral("Rename"), QStringLiteral("Name"), item.name, {}};
    if (field == u"shortcode")
        return ItemFieldDialog{QStringLiteral("Shortcode"), QStringLiteral("Shortcode"),
                               item.shortcode.value_or(QString()), QStringLiteral("shortcode")};
    if (field == u"emoji_icon")
        return ItemFieldDialog{QStringLiteral("Emoji icon"),
                               QStringLiteral("Emoji"),
                               item.emojiIcon.value_or(QString()),
                               {}};
    return std::nullopt;
}

std::optional<Json> itemEditBody(const QString& field, const QString& initial,
                                 const QString& answer)
{
    if (answer == initial)
        return std::nullopt;
    if (field != u"name" && field != u"shortcode" && field != u"emoji_icon")
        return std::nullopt;
    const QString value = field == u"shortcode" ? withoutColons(answer) : answer;
    Json body = Json::object();
    body[json::str(field)] = json::str(value);
    return body;
}

bool renameSends(const QString& current, const QString& answer)
{
    const QString name = answer.trimmed();
    return !name.isEmpty() && name != current;
}

std::optional<std::pair<SortWrite, SortWrite>> moveWrites(const QList<models::PackItem>& items,
                                                          int index, int delta)
{
    const int target = index + delta;
    if (index < 0 || index >= items.size() || target < 0 || target >= items.size())
        return std::nullopt;
    return std::pair{SortWrite{items[index].id, target}, SortWrite{items[target].id, index}};
}

QString packCardTitle(const QString& name, qsizetype count)
{
    return name + QStringLiteral(" · ") + QString::number(count);
}

QString clipLengthText(std::optional<qint64> ms)
{
    if (!ms)
        return {};
    return QString::number(double(*ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString deletePackTitle(const QString& name)
{
    return QStringLiteral("Delete \"") + name + QStringLiteral("\"?");
}

QString deletePackMessage(qsizetype items)
{
    return QStringLiteral("Its %1 items go too.").arg(items);
}

QString deleteAvatarPackMessage(qsizetype pictures)
{
    return QStringLiteral("Its %1 pictures go too. People using one keep it until they change it.")
        .arg(pictures);
}

QString pictureCountLine(qsizetype chosen)
{
    if (chosen <= 0)
        return QStringLiteral("PNG, JPG, WebP or GIF, up to 5 MB each. They are cropped square.");
    return QStringLiteral("%1 picture%2 chosen").arg(chosen).arg(chosen == 1 ? "" : "s");
}

std::optional<QString> newAvatarPackError(const QString& name, qsizetype chosen)
{
    if (name.trimmed().isEmpty() || chosen <= 0)
        return QStringLiteral("Give it a name and choose some pictures.");
    if (chosen > kMaxPackPictures)
        return QStringLiteral("Up to 200 pictures per pack.");
    return std::nullopt;
}

QString folderName(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = path.split(separators, Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : segments.last();
}

QStringList currentTray(const std::optional<QStringList>& edited,
                        const std::optional<QStringList>& scopeTray,
                        const models::PacksCatalog& catalog)
{
    if (edited)
        return *edited;
    if (scopeTray)
        return *scopeTray;
    return catalog.tray();
}

QStringList withSlot(QStringList tray, int index, const QString& entry)
{
    if (index >= 0 && index < tray.size())
        tray[index] = entry;
    return tray;
}

QList<std::pair<QString, qint64>> trayScopes(const QList<models::Circle>& circles)
{
    QList<std::pair<QString, qint64>> out;
    for (const auto& c : circles) {
        if (c.isDefault)
            continue;
        const QString label = (c.emoji.value_or(QString()) + u' ' + c.name).trimmed();
        out.append({label, c.id});
    }
    return out;
}

const QStringList& pickerGlyphs()
{
    static const QStringList glyphs = [] {
        QStringList out = models::defaultReactionTray();
        for (const char* g : {"👏", "🥹", "🙈", "💀", "😴", "🍿", "🤣", "😡", "🥲", "💯", "✨",
                              "🎉", "😬", "🫠", "🤔", "😮"})
            out << QString::fromUtf8(g);
        return out;
    }();
    return glyphs;
}

QList<models::PackItem> pickerCustomEmoji(const models::PacksCatalog& catalog)
{
    QList<models::PackItem> out;
    for (const auto& pack : catalog.allEmoji())
        for (const auto& item : pack.items)
            if (item.shortcode && !item.shortcode->isEmpty())
                out.append(item);
    return out;
}

} // namespace ombla
