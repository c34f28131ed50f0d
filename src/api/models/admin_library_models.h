#pragma once

// The administration's library: a title's row with its match state and
// folders, the title as the editor sees it, candidate pictures, movie
// database candidates for fixing a match, and home-row collections.

#include "api/models/avatar_pack_models.h"
#include "api/models/title_models.h"

namespace ombla::models {

struct AdminTitle
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard card MEMBER card)
    Q_PROPERTY(QString matchStatus MEMBER matchStatus)
    Q_PROPERTY(QVariant folderPath READ qmlFolderPath)
    Q_PROPERTY(QStringList folders MEMBER folders)
    Q_PROPERTY(bool unmatched READ unmatched)
public:
    TitleCard card;
    QString matchStatus = QStringLiteral("matched");
    std::optional<QString> folderPath;
    QStringList folders;

    static AdminTitle fromJson(const Json& object);
    bool unmatched() const { return matchStatus == u"unmatched"; }
    QVariant qmlFolderPath() const { return qmlOptional(folderPath); }
    bool operator==(const AdminTitle&) const = default;
};

QList<AdminTitle> parseAdminTitles(const Json& answer);

// A playable file of a title with the label the editor shows for it.
struct LabelledFile
{
    Q_GADGET
    Q_PROPERTY(ombla::models::MediaFile file MEMBER file)
    Q_PROPERTY(QString label MEMBER label)
public:
    MediaFile file;
    QString label;
    bool operator==(const LabelledFile&) const = default;
};

// The title's own files by file name, then each episode's file labelled
// "S01E02 · name", seasons and episodes in order; episodes without a file
// are left out.
QList<LabelledFile> labelledFiles(const TitleDetail& detail);

struct AdminTitleDetail
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleDetail detail MEMBER detail)
    Q_PROPERTY(QStringList lockedFields MEMBER lockedFields)
    Q_PROPERTY(QVariant folderPath READ qmlFolderPath)
    Q_PROPERTY(QStringList folders MEMBER folders)
    Q_PROPERTY(QList<ombla::models::LabelledFile> files MEMBER files)
public:
    TitleDetail detail;
    // Fields a metadata refresh leaves as they are.
    QStringList lockedFields;
    std::optional<QString> folderPath;
    QStringList folders;
    // The title's own files by file name, then each episode's file labelled
    // "S01E02 · name", seasons and episodes in order.
    QList<LabelledFile> files;

    static AdminTitleDetail fromJson(const Json& object);
    QVariant qmlFolderPath() const { return qmlOptional(folderPath); }
    bool operator==(const AdminTitleDetail&) const = default;
};

struct TitleImage
{
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QVariant previewUrl READ qmlPreviewUrl)
    Q_PROPERTY(QVariant language READ qmlLanguage)
public:
    QString url;
    std::optional<QString> previewUrl;
    std::optional<QString> language;

    static TitleImage fromJson(const Json& object);
    QVariant qmlPreviewUrl() const { return qmlOptional(previewUrl); }
    QVariant qmlLanguage() const { return qmlOptional(language); }
    bool operator==(const TitleImage&) const = default;
};

// The candidate pictures of "items", in the server's order.
QList<TitleImage> parseTitleImages(const Json& answer);

struct TmdbCandidate
{
    Q_GADGET
    Q_PROPERTY(qint64 tmdbId MEMBER tmdbId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant year READ qmlYear)
    Q_PROPERTY(QString overview MEMBER overview)
public:
    qint64 tmdbId = 0;
    QString name;
    std::optional<qint64> year;
    QString overview;

    static TmdbCandidate fromJson(const Json& object);
    QVariant qmlYear() const { return qmlOptional(year); }
    bool operator==(const TmdbCandidate&) const = default;
};

struct Collection
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(qint64 sort MEMBER sort)
    Q_PROPERTY(QList<qint64> titleIds MEMBER titleIds)
public:
    qint64 id = 0;
    QString name;
    QString note;
    qint64 sort = 0;
    QList<qint64> titleIds;

    static Collection fromJson(const Json& object);
    bool operator==(const Collection&) const = default;
};

// The collections of "items" by their place; equal places keep the
// server's order.
QList<Collection> parseCollections(const Json& answer);

// The avatar packs as the administration lists them: every object of
// "items" in the server's order, empty packs included so they can be filled.
QList<AvatarPack> parseAdminAvatarPacks(const Json& answer);

} // namespace ombla::models
