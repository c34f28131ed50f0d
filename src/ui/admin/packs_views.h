#pragma once

// The packs page's rules and writes for QML: PacksViews.textSave(...),
// PacksActions.moveItem(...). Every write goes through runAdmin with the
// view that started it and, when it succeeded while that view is still
// shown, reads the packs again.

#include "api/models/pack_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// Plays a pack's clip as a preview at the soundboard's volume, whatever
// the soundboard's mode and mute say; nothing when the clip cannot be
// had. True when it played.
QCoro::Task<bool> previewPackSound(reg::Registry* registry, models::PackItem item);

class PacksViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {outcome: "stay" | "refuse" | "answer", text}.
    Q_INVOKABLE QVariantMap textSave(const QString& typed, const QString& check) const;
    // {title, label, initial, check} of an item field's dialog.
    Q_INVOKABLE QVariantMap itemDialog(const QVariant& item, const QString& field) const;
    Q_INVOKABLE QString cardTitle(const QString& name, int count) const;
    Q_INVOKABLE QString clipLength(const QVariant& item) const;
    Q_INVOKABLE QString deleteTitle(const QString& name) const;
    Q_INVOKABLE QString deleteMessage(int items) const;
    Q_INVOKABLE QString deleteAvatarMessage(int pictures) const;
    Q_INVOKABLE QString countLine(int chosen) const;
    // The refusal before an upload, or empty.
    Q_INVOKABLE QString newPackError(const QString& name, int chosen) const;
    Q_INVOKABLE QString folderName(const QString& path) const;
    // The local path of a folder dialog's answer.
    Q_INVOKABLE QString localPath(const QUrl& url) const;
    // The app's own pack of a kind ("sounds" or "emoji").
    Q_INVOKABLE QVariant builtInPack(const QString& kind) const;
    // The server's packs of a kind in an admin catalog.
    Q_INVOKABLE QVariantList customPacks(const QVariant& catalog, const QString& kind) const;

    // The reactions tab. `edited` and `scopeTray` are lists or undefined.
    Q_INVOKABLE QStringList tray(const QVariant& edited, const QVariant& scopeTray,
                                 const QVariant& catalog) const;
    Q_INVOKABLE QStringList withSlot(const QStringList& tray, int index,
                                     const QString& entry) const;
    Q_INVOKABLE QStringList standardTray() const;
    // [{label, value}] of the non-default circles; empty without one.
    Q_INVOKABLE QVariantList scopes(const QVariant& circles) const;
    // The family argument of a scope's tray (undefined: server-wide).
    Q_INVOKABLE QVariant trayCircle(const QVariant& circleId) const;
    Q_INVOKABLE QStringList pickerGlyphs() const;
    Q_INVOKABLE QVariantList pickerCustom(const QVariant& catalog) const;

    // The avatars tab: [{id, label}] of the built-in avatars, and whether
    // avatar packs are switched on (also while the settings are unread).
    Q_INVOKABLE QVariantList presets() const;
    Q_INVOKABLE bool avatarPacksOn(const QVariant& settings) const;
};

class PacksActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QCoro::QmlTask createPack(QObject* context, const QString& kind,
                                          const QString& name);
    // Sends nothing (and answers false) for the same or a blank name.
    Q_INVOKABLE QCoro::QmlTask renamePack(QObject* context, const QVariant& pack,
                                          const QString& name);
    Q_INVOKABLE QCoro::QmlTask deletePack(QObject* context, const QString& packId);
    // Sends the chosen files in one request. The card's `progress` is 0
    // when it starts, follows the bytes sent and is undefined again once
    // the request ended; a card that is gone gets none of it.
    Q_INVOKABLE QCoro::QmlTask uploadItems(QObject* card, const QString& packId,
                                           const QStringList& paths);
    // Sends nothing when the answer equals the field's starting text.
    Q_INVOKABLE QCoro::QmlTask editItem(QObject* context, const QString& packId,
                                        const QVariant& item, const QString& field,
                                        const QString& answer);
    // The moved item's row place, then its neighbour's, one after the other.
    Q_INVOKABLE QCoro::QmlTask moveItem(QObject* context, const QVariant& pack, int index,
                                        int delta);
    Q_INVOKABLE QCoro::QmlTask deleteItem(QObject* context, const QString& packId,
                                          const QString& itemId);
    Q_INVOKABLE void play(const QVariant& item);
    // The server-wide tray (circleId undefined) or one circle's; "Saved".
    Q_INVOKABLE QCoro::QmlTask saveTray(QObject* context, const QVariant& circleId,
                                        const QStringList& tray);

    // Sends the new avatar pack from the dialog, which shows `progress`
    // while it runs; on success the dialog is finished with true, on a
    // failure its `error` holds the failure's sentence. A dialog that has
    // closed meanwhile gets nothing.
    Q_INVOKABLE QCoro::QmlTask createAvatarPack(QObject* dialog, const QString& name,
                                                const QStringList& paths);
    Q_INVOKABLE QCoro::QmlTask renameAvatarPack(QObject* context, const QVariant& pack,
                                                const QString& name);
    Q_INVOKABLE QCoro::QmlTask deleteAvatarPack(QObject* context, const QString& packId);
    Q_INVOKABLE QCoro::QmlTask deleteAvatar(QObject* context, const QString& packId,
                                            const QString& avatarId);
    // After the new avatar pack dialog's upload.
    Q_INVOKABLE void refreshAvatarPacks();
};

} // namespace ombla
