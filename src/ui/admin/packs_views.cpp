/*
 * Joins the packs page's QML to the rule functions and the admin API. Values from QML are
 * unwrapped and turned into records, and the rules' answers go back as maps, lists and strings. A
 * write checks its input first and is refused without a request when there is nothing to send;
 * otherwise it runs a small coroutine that owns copies of its arguments. Most writes pass through
 * packsWrite, while creating an avatar pack reports into its own dialog and leaves the new reading
 * to a separate call. The view that started a write is checked again after the request, since it
 * may have closed meanwhile.
 */
#include "ui/admin/packs_views.h"

#include "admin/admin_entries.h"
#include "admin/admin_packs_entries.h"
#include "api/admin_error_text.h"
#include "api/models/circle_models.h"
#include "api/models/settings_models.h"
#include "core/async.h"
#include "services/together/packs_entries.h"
#include "services/together/soundboard_prefs.h"
#include "together/sound_output.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_qml_values.h"
#include "ui/admin/packs_rules.h"
#include "ui/kit_rules.h"

#include <QPointer>
#include <QQuickItem>

namespace ombla {

using namespace adminqml;
using models::Pack;
using models::PackItem;
using models::PacksCatalog;

namespace {

// QML can hand over a JavaScript value wrapped in a QJSValue, which the record and list
// conversions below would not see through. Unwrapping turns a JavaScript array into a variant list
// and undefined into an invalid variant; other variants pass unchanged.
QVariant plain(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant()
                                                               : value;
}

// Reads a record out of a QML value. A value that holds no such record gives a default-constructed
// T instead of a failure, so callers go on with default fields and leave the refusal to the rule
// functions.
template <typename T> T gadget(const QVariant& value)
{
    return recordOf<T>(plain(value)).value_or(T{});
}

// Keeps "no list" apart from "an empty list". Undefined and null give none, while [] gives a
// present, empty list, so an edit that cleared the tray still wins over the scope's tray in
// currentTray.
std::optional<QStringList> optionalList(const QVariant& value)
{
    const QVariant v = plain(value);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toStringList();
}

// Whether the view that started a write still stands: not destroyed and,
// for a dialog or an item, still shown.
bool viewShown(const QPointer<QObject>& view)
{
    // The QPointer turns null when the object is destroyed, so this test has to come before any
    // use of the view.
    if (!view)
        return false;
    // For an item, isVisible also takes its parents into account, so an item inside a hidden page
    // counts as not shown.
    if (auto* item = qobject_cast<QQuickItem*>(view.data()))
        return item->isVisible();
    // A popup is no QQuickItem but has a "visible" property, which is read by name. An object
    // without that property counts as shown for as long as it exists.
    const QVariant visible = view->property("visible");
    return !visible.isValid() || visible.toBool();
}

void refreshPacksNow()
{
    // Without a current registry there is nothing to read again, and the call does nothing.
    if (auto* r = registry())
        refreshPacks(*r);
}

void refreshAvatarPacksNow()
{
    if (auto* r = registry())
        refreshAvatarPacks(*r);
}

// Runs one write through runAdmin; when it succeeded and the view that
// started it is still shown, `refresh` reads what it changed.
QCoro::Task<bool> packsWrite(QPointer<QObject> view, std::function<QCoro::Task<void>()> action,
                             QString done, void (*refresh)())
{
    // The view, the action and the closing text all go to runAdmin, and its bool decides what
    // follows. The view may be gone by the time the answer is in, which is why this coroutine
    // holds a QPointer and not a plain pointer.
    auto running = runAdmin(view.data(), std::move(action), std::move(done));
    const bool ok = co_await std::move(running);
    // The answer stays true when the view has gone; just the new reading is skipped then.
    if (ok && viewShown(view))
        refresh();
    co_return ok;
}

// Like the other call coroutines here, this takes its arguments by value: they live in the
// coroutine's frame until the request ends, and the shared pointer keeps the API object alive with
// them. The lambdas in PacksActions merely call these functions, so nothing refers to a lambda's
// captures after it has returned. Reference parameters would dangle at the first suspension.
QCoro::Task<void> createPackCall(std::shared_ptr<OmblaApi> a, models::PackKind kind, QString name)
{
    auto call = a->adminCreatePack(kind, name);
    co_await std::move(call);
}

QCoro::Task<void> renamePackCall(std::shared_ptr<OmblaApi> a, QString id, QString name)
{
    auto call = a->adminRenamePack(id, name);
    co_await std::move(call);
}

QCoro::Task<void> deletePackCall(std::shared_ptr<OmblaApi> a, QString id)
{
    auto call = a->adminDeletePack(id);
    co_await std::move(call);
}

// Item identifiers are whole numbers on the wire.
qint64 itemNumber(const QString& id)
{
    // toLongLong gives 0 for text that is no number, so the flag is needed to tell that apart from
    // a real 0. "12" gives 12, "0" gives 0 and "a1" gives -1.
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? n : -1;
}

QCoro::Task<void> updateItemCall(std::shared_ptr<OmblaApi> a, QString packId, qint64 itemId,
                                 Json body)
{
    auto call = a->adminUpdatePackItem(packId, itemId, std::move(body));
    co_await std::move(call);
}

// The second write is sent only after the first one's answer.
QCoro::Task<void> moveCall(std::shared_ptr<OmblaApi> a, QString packId, SortWrite first,
                           SortWrite second)
{
    // Sends the moved item's new place. If this request throws, the coroutine ends here and the
    // neighbour keeps its place; the caller then gets no success and the packs are not read again.
    auto moving =
        a->adminUpdatePackItem(packId, itemNumber(first.first), Json{{"sort", first.second}});
    co_await std::move(moving);
    auto neighbour =
        a->adminUpdatePackItem(packId, itemNumber(second.first), Json{{"sort", second.second}});
    co_await std::move(neighbour);
}

QCoro::Task<void> deleteItemCall(std::shared_ptr<OmblaApi> a, QString packId, qint64 itemId)
{
    auto call = a->adminDeletePackItem(packId, itemId);
    co_await std::move(call);
}

// Progress goes to the view only while it stands.
UploadProgress progressTo(QPointer<QObject> view)
{
    // The callback owns a QPointer, so it may outlive the view. A total of 0 or less is skipped,
    // which also avoids dividing by zero; otherwise the property gets a fraction, such as 512 of
    // 2048 bytes giving 0.25.
    return [view](qint64 sent, qint64 total) {
        if (total > 0 && viewShown(view))
            view->setProperty("progress", double(sent) / double(total));
    };
}

QCoro::Task<void> uploadCall(std::shared_ptr<OmblaApi> a, QString packId, QStringList paths,
                             QPointer<QObject> card)
{
    auto call = a->adminUploadPackItems(packId, paths, progressTo(card));
    co_await std::move(call);
}

QCoro::Task<bool> uploadWrite(QPointer<QObject> card, std::shared_ptr<OmblaApi> a, QString packId,
                              QStringList paths)
{
    // The card is used here without a check, because uploadItems has refused a null one and a
    // QCoro task runs at once up to its first suspension. The 0 is therefore set before any byte
    // is reported.
    card->setProperty("progress", 0.0);
    // The card goes in twice: to packsWrite as the view that started the write, and to uploadCall
    // as the receiver of the progress. No closing text is given.
    auto running = packsWrite(
        card, [a, packId, paths, card]() { return uploadCall(a, packId, paths, card); }, QString(),
        refreshPacksNow);
    const bool ok = co_await std::move(running);
    // Runs for a true and a false answer alike, so a failed upload does not leave a bar standing.
    // An invalid QVariant reads as undefined in QML, which is different from 0.
    if (viewShown(card))
        card->setProperty("progress", QVariant());
    co_return ok;
}

QCoro::Task<void> trayCall(std::shared_ptr<OmblaApi> a, std::optional<qint64> circle,
                           QStringList tray)
{
    // A circle's identifier selects that circle's tray; none means the server-wide one. The two go
    // to different API calls, but both replace the whole tray with the list given.
    if (circle) {
        auto call = a->putCircleReactions(*circle, tray);
        co_await std::move(call);
    } else {
        auto call = a->adminPutReactions(tray);
        co_await std::move(call);
    }
}

// Does not use packsWrite, because a failure has to appear inside the dialog as its "error"
// property. It catches the exception itself and answers false. The avatar packs are not read again
// here; refreshAvatarPacks does that.
QCoro::Task<bool> createAvatarPackWrite(QPointer<QObject> dialog, std::shared_ptr<OmblaApi> a,
                                        QString name, QStringList paths)
{
    dialog->setProperty("progress", 0.0);
    // Clears the sentence of an earlier attempt, so that it does not stand beside the new
    // progress.
    dialog->setProperty("error", QVariant());
    try {
        auto call = a->adminCreateAvatarPack(name, paths, progressTo(dialog));
        co_await std::move(call);
    } catch (...) {
        // The text is taken first, while the exception is still being handled. The dialog is then
        // checked, because it may have been closed during the upload.
        const QString text = adminErrorText(std::current_exception());
        if (viewShown(dialog)) {
            dialog->setProperty("progress", QVariant());
            dialog->setProperty("error", text);
        }
        co_return false;
    }
    // "finish" is a function of the QML dialog, called by name; QML functions take their arguments
    // as QVariant, hence the wrapping. A dialog that has closed is not called, yet the answer is
    // still true, because the pack was created.
    if (viewShown(dialog))
        QMetaObject::invokeMethod(dialog.data(), "finish", Q_ARG(QVariant, QVariant(true)));
    co_return true;
}

QCoro::Task<void> renameAvatarPackCall(std::shared_ptr<OmblaApi> a, QString id, QString name)
{
    auto call = a->adminRenameAvatarPack(id, name);
    co_await std::move(call);
}

QCoro::Task<void> deleteAvatarPackCall(std::shared_ptr<OmblaApi> a, QString id)
{
    auto call = a->adminDeleteAvatarPack(id);
    co_await std::move(call);
}

QCoro::Task<void> deleteAvatarCall(std::shared_ptr<OmblaApi> a, QString packId, QString avatarId)
{
    auto call = a->adminDeleteAvatar(packId, avatarId);
    co_await std::move(call);
}

} // namespace

// The item is taken by value because it must last through the preparing. Everything needed from
// the registry is read before the first suspension, so the registry is not touched afterwards. It
// also means that a volume changed while the clip is being prepared does not affect this preview.
QCoro::Task<bool> previewPackSound(reg::Registry* registry, models::PackItem item)
{
    if (!registry)
        co_return false;
    const auto output = registry->read(soundOutputProvider);
    const double volume = registry->read(soundboardPrefsProvider).volume;
    if (!output)
        co_return false;
    auto preparing = output->prepare(item);
    const auto prepared = co_await std::move(preparing);
    if (!prepared)
        co_return false;
    // The prepared clip is a local of the coroutine and so stays alive until the playing has been
    // awaited.
    auto playing = prepared->play(volume);
    co_await std::move(playing);
    co_return true;
}

// ---- PacksViews ---------------------------------------------------------------------------

QVariantMap PacksViews::textSave(const QString& typed, const QString& check) const
{
    // The qualified name is needed: inside the class, the plain name would find this method and
    // not the rule function. The same holds for folderName, withSlot and pickerGlyphs below.
    const TextSave s = ombla::textSave(typed, check);
    const char* outcome = s.outcome == TextSave::Outcome::answer   ? "answer"
                          : s.outcome == TextSave::Outcome::refuse ? "refuse"
                                                                   : "stay";
    return {{QStringLiteral("outcome"), QString::fromLatin1(outcome)},
            {QStringLiteral("text"), s.text}};
}

QVariantMap PacksViews::itemDialog(const QVariant& item, const QString& field) const
{
    // A field without a dialog gives an empty map, whose "title" and other keys read as undefined
    // in QML.
    const auto d = itemFieldDialog(gadget<PackItem>(item), field);
    if (!d)
        return {};
    return {{QStringLiteral("title"), d->title},
            {QStringLiteral("label"), d->label},
            {QStringLiteral("initial"), d->initial},
            {QStringLiteral("check"), d->check}};
}

QString PacksViews::cardTitle(const QString& name, int count) const
{
    return packCardTitle(name, count);
}

QString PacksViews::clipLength(const QVariant& item) const
{
    return clipLengthText(gadget<PackItem>(item).durationMs);
}

QString PacksViews::deleteTitle(const QString& name) const
{
    return deletePackTitle(name);
}

QString PacksViews::deleteMessage(int items) const
{
    return deletePackMessage(items);
}

QString PacksViews::deleteAvatarMessage(int pictures) const
{
    return deleteAvatarPackMessage(pictures);
}

QString PacksViews::countLine(int chosen) const
{
    return pictureCountLine(chosen);
}

QString PacksViews::newPackError(const QString& name, int chosen) const
{
    // QML gets an empty string where the rule has no refusal, so an empty answer means that the
    // dialog may send.
    return newAvatarPackError(name, chosen).value_or(QString());
}

QString PacksViews::folderName(const QString& path) const
{
    return ombla::folderName(path);
}

QString PacksViews::localPath(const QUrl& url) const
{
    // A URL that is not a local file gives an empty path instead of a text that looks like one.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QVariant PacksViews::builtInPack(const QString& kind) const
{
    // Any kind other than exactly "sounds" gives the emoji pack; customPacks below chooses in the
    // same way.
    return QVariant::fromValue(kind == u"sounds" ? models::builtinSoundPack()
                                                 : models::builtinEmojiPack());
}

QVariantList PacksViews::customPacks(const QVariant& catalog, const QString& kind) const
{
    const auto c = gadget<PacksCatalog>(catalog);
    return variantList(kind == u"sounds" ? c.sounds : c.emoji);
}

QStringList PacksViews::tray(const QVariant& edited, const QVariant& scopeTray,
                             const QVariant& catalog) const
{
    return currentTray(optionalList(edited), optionalList(scopeTray),
                       gadget<PacksCatalog>(catalog));
}

QStringList PacksViews::withSlot(const QStringList& tray, int index, const QString& entry) const
{
    return ombla::withSlot(tray, index, entry);
}

QStringList PacksViews::standardTray() const
{
    return models::defaultReactionTray();
}

QVariantList PacksViews::scopes(const QVariant& circles) const
{
    // The circles may come as a plain list or as the asynchronous value of a provider. In the
    // second case the list inside is used, and while there is none the scopes are empty, so the
    // tab shows no scope control until the circles are there.
    const QVariant v = plain(circles);
    QList<models::Circle> list;
    using Held = reg::AsyncValue<QList<models::Circle>>;
    if (v.canConvert<Held>())
        list = v.value<Held>().value.value_or(QList<models::Circle>{});
    else
        list = listOf<models::Circle>(v);
    QVariantList out;
    for (const auto& [label, id] : trayScopes(list))
        out << QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), id}};
    return out;
}

QVariant PacksViews::trayCircle(const QVariant& circleId) const
{
    // An undefined circleId becomes a TrayCircle without an identifier, which is the argument for
    // the server-wide tray.
    return QVariant::fromValue(TrayCircle{optionalId(plain(circleId))});
}

QStringList PacksViews::pickerGlyphs() const
{
    return ombla::pickerGlyphs();
}

QVariantList PacksViews::pickerCustom(const QVariant& catalog) const
{
    return variantList(pickerCustomEmoji(gadget<PacksCatalog>(catalog)));
}

QVariantList PacksViews::presets() const
{
    QVariantList out;
    for (const auto& p : AvatarPreset::all())
        out << QVariantMap{{QStringLiteral("id"), p.id}, {QStringLiteral("label"), p.label}};
    return out;
}

bool PacksViews::avatarPacksOn(const QVariant& settings) const
{
    // Avatar packs count as off only when the settings could be read and hold "avatar_packs" as
    // false. Unread settings and settings without that key both give true.
    const auto s = recordOf<models::AdminSettings>(plain(settings));
    return !s || s->features.value(QStringLiteral("avatar_packs"), true);
}

// ---- PacksActions -------------------------------------------------------------------------

QCoro::QmlTask PacksActions::createPack(QObject* context, const QString& kind, const QString& name)
{
    auto a = api();
    // The kind goes through the parser used for the API's JSON, so a word it does not know gives
    // none and is refused here, before any request.
    const auto k = models::parsePackKind(Json(json::str(kind)));
    if (!a || !k || name.trimmed().isEmpty())
        return refused();
    return asVariant(packsWrite(
        context, [a, k = *k, name]() { return createPackCall(a, k, name); }, QString(),
        refreshPacksNow));
}

QCoro::QmlTask PacksActions::renamePack(QObject* context, const QVariant& pack, const QString& name)
{
    auto a = api();
    const auto p = gadget<Pack>(pack);
    if (!a || !renameSends(p.name, name))
        return refused();
    return asVariant(packsWrite(
        context, [a, id = p.id, name]() { return renamePackCall(a, id, name); }, QString(),
        refreshPacksNow));
}

QCoro::QmlTask PacksActions::deletePack(QObject* context, const QString& packId)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(packsWrite(
        context, [a, packId]() { return deletePackCall(a, packId); }, QString(), refreshPacksNow));
}

QCoro::QmlTask PacksActions::uploadItems(QObject* card, const QString& packId,
                                         const QStringList& paths)
{
    auto a = api();
    // The null check matters beyond the refusal: uploadWrite sets a property on the card straight
    // away.
    if (!a || !card || paths.isEmpty())
        return refused();
    return asVariant(uploadWrite(card, a, packId, paths));
}

QCoro::QmlTask PacksActions::editItem(QObject* context, const QString& packId, const QVariant& item,
                                      const QString& field, const QString& answer)
{
    auto a = api();
    // The starting text is worked out again from the item and not taken from QML, so the
    // comparison uses the same rule that filled the dialog. An unknown field has no dialog,
    // therefore no body, and is refused like an unchanged answer.
    const auto i = gadget<PackItem>(item);
    const auto dialog = itemFieldDialog(i, field);
    const auto body = dialog ? itemEditBody(field, dialog->initial, answer) : std::nullopt;
    if (!a || !body)
        return refused();
    return asVariant(packsWrite(
        context,
        [a, packId, id = itemNumber(i.id), b = *body]() {
            return updateItemCall(a, packId, id, b);
        },
        QString(), refreshPacksNow));
}

QCoro::QmlTask PacksActions::moveItem(QObject* context, const QVariant& pack, int index, int delta)
{
    auto a = api();
    // The rows are those of the pack as QML holds it, so index counts in that list. Moving row 0
    // by -1 would leave the pack: moveWrites gives none and nothing is sent.
    const auto p = gadget<Pack>(pack);
    const auto writes = moveWrites(p.items, index, delta);
    if (!a || !writes)
        return refused();
    return asVariant(packsWrite(
        context, [a, id = p.id, w = *writes]() { return moveCall(a, id, w.first, w.second); },
        QString(), refreshPacksNow));
}

QCoro::QmlTask PacksActions::deleteItem(QObject* context, const QString& packId,
                                        const QString& itemId)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(packsWrite(
        context, [a, packId, id = itemNumber(itemId)]() { return deleteItemCall(a, packId, id); },
        QString(), refreshPacksNow));
}

void PacksActions::play(const QVariant& item)
{
    // Nobody waits for the preview, so its answer is dropped and the task runs detached. A missing
    // registry is dealt with inside previewPackSound.
    detach(previewPackSound(registry(), gadget<PackItem>(item)), QStringLiteral("admin"));
}

QCoro::QmlTask PacksActions::saveTray(QObject* context, const QVariant& circleId,
                                      const QStringList& tray)
{
    auto a = api();
    if (!a)
        return refused();
    // The identifier is read before the write starts and is copied into the lambda, so choosing
    // another scope during the request does not redirect it.
    const auto circle = optionalId(plain(circleId));
    return asVariant(packsWrite(
        context, [a, circle, tray]() { return trayCall(a, circle, tray); }, QStringLiteral("Saved"),
        refreshPacksNow));
}

QCoro::QmlTask PacksActions::createAvatarPack(QObject* dialog, const QString& name,
                                              const QStringList& paths)
{
    auto a = api();
    // The rule that feeds newPackError is applied again, so a call that skipped the dialog's own
    // check is refused too. Its text is dropped here. The name goes on without its outer spaces.
    if (!a || !dialog || newAvatarPackError(name, paths.size()))
        return refused();
    return asVariant(createAvatarPackWrite(dialog, a, name.trimmed(), paths));
}

QCoro::QmlTask PacksActions::renameAvatarPack(QObject* context, const QVariant& pack,
                                              const QString& name)
{
    auto a = api();
    // An avatar pack is a different record from a pack, but the rename rule is shared. The new
    // reading afterwards is that of the avatar packs, not of the emoji and sound packs.
    const auto p = gadget<models::AvatarPack>(pack);
    if (!a || !renameSends(p.name, name))
        return refused();
    return asVariant(packsWrite(
        context, [a, id = p.id, name]() { return renameAvatarPackCall(a, id, name); }, QString(),
        refreshAvatarPacksNow));
}

QCoro::QmlTask PacksActions::deleteAvatarPack(QObject* context, const QString& packId)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(packsWrite(
        context, [a, packId]() { return deleteAvatarPackCall(a, packId); }, QString(),
        refreshAvatarPacksNow));
}

QCoro::QmlTask PacksActions::deleteAvatar(QObject* context, const QString& packId,
                                          const QString& avatarId)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(packsWrite(
        context, [a, packId, avatarId]() { return deleteAvatarCall(a, packId, avatarId); },
        QString(), refreshAvatarPacksNow));
}

void PacksActions::refreshAvatarPacks()
{
    // Goes through the helper at the top of the file because this method's name hides the free
    // function refreshAvatarPacks inside the class.
    refreshAvatarPacksNow();
}

} // namespace ombla

#include "moc_packs_views.cpp"
