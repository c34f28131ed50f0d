#pragma once

// The rules of the packs page: what its dialogs accept, the lines its
// cards show, what a move or an item edit sends, and which tray the
// reactions tab shows.

#include "api/models/circle_models.h"
#include "api/models/pack_models.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace ombla {

// A shortcode as typed: 2 to 32 lowercase letters, digits or "_",
// optionally between two colons. The refusal text, or none when it fits.
std::optional<QString> shortcodeError(const QString& trimmed);
QString withoutColons(const QString& text);

// What "Save" (or Enter) of the one-line text dialog does with the typed
// text: a blank field keeps the dialog open without a word; a check that
// refuses shows its text; otherwise the trimmed text is the answer.
struct TextSave
{
    enum class Outcome { stay, refuse, answer };
    Outcome outcome = Outcome::stay;
    // The error for refuse, the trimmed text for answer.
    QString text;
    bool operator==(const TextSave&) const = default;
};
// `check` names the field's check: "shortcode", or empty for none.
TextSave textSave(const QString& typed, const QString& check);

// The text dialog of an item field ("name", "shortcode", "emoji_icon"):
// its title, field label, starting text and check name.
struct ItemFieldDialog
{
    QString title;
    QString label;
    QString initial;
    QString check;
};
std::optional<ItemFieldDialog> itemFieldDialog(const models::PackItem& item, const QString& field);
// The body of an item edit, or none when the answer changes nothing; a
// shortcode goes without its colons.
std::optional<Json> itemEditBody(const QString& field, const QString& initial,
                                 const QString& answer);
// A rename sends only a name that differs from the current one.
bool renameSends(const QString& current, const QString& answer);

// The two sort writes of moving the row at `index` by `delta`: the moved
// item to its new row place first, then its neighbour to the old one.
// None when the row would leave the pack.
using SortWrite = std::pair<QString, qint64>;
std::optional<std::pair<SortWrite, SortWrite>> moveWrites(const QList<models::PackItem>& items,
                                                          int index, int delta);

// "Fun · 2": a card's title before the card writes it in capitals.
QString packCardTitle(const QString& name, qsizetype count);
// "2.1 s" of a clip's length; empty without one.
QString clipLengthText(std::optional<qint64> ms);
// The confirmation of deleting a pack or an avatar pack.
QString deletePackTitle(const QString& name);
QString deletePackMessage(qsizetype items);
QString deleteAvatarPackMessage(qsizetype pictures);

// The new avatar pack dialog's count line and its refusal before sending.
QString pictureCountLine(qsizetype chosen);
inline constexpr qsizetype kMaxPackPictures = 200;
std::optional<QString> newAvatarPackError(const QString& name, qsizetype chosen);
// A folder's own name: its path's last non-empty segment, split at "/"
// and "\".
QString folderName(const QString& path);

// The tray the reactions tab shows: the unsaved edit, else the scope's
// tray as read, else the app-wide catalog's tray while that loads.
QStringList currentTray(const std::optional<QStringList>& edited,
                        const std::optional<QStringList>& scopeTray,
                        const models::PacksCatalog& catalog);
// The tray with `entry` in slot `index`.
QStringList withSlot(QStringList tray, int index, const QString& entry);

// The tray's scopes besides "Everyone (server-wide)": each circle that is
// not the default one, labelled "<emoji> <name>"; empty when there is
// none, and then the tab shows no scope control.
QList<std::pair<QString, qint64>> trayScopes(const QList<models::Circle>& circles);

// The reaction picker: 24 glyphs, the standard tray first; then every
// emoji item with a shortcode, the built-in pack first.
const QStringList& pickerGlyphs();
QList<models::PackItem> pickerCustomEmoji(const models::PacksCatalog& catalog);

} // namespace ombla
