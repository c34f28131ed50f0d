/*
 * Turns QML calls about a title's pictures and a media file's subtitles into rule lookups and
 * server calls. The view methods unpack a QVariant into its model, ask a rule function and repack
 * the answer for QML. The writes start a coroutine through writeThenRefetch, handing it the server
 * call and a step that invalidates the registry entry holding the changed data. Subtitle search
 * and fetch go round that path and answer a map with either the result or an error sentence, so
 * their caller shows failures itself.
 */
#include "ui/admin/admin_title_media.h"

#include "admin/admin_entries.h"
#include "api/admin_error_text.h"
#include "api/models/request_models.h"
#include "ui/admin/admin_files.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_library_rules.h"
#include "ui/admin/admin_library_views.h"
#include "ui/admin/admin_qml_values.h"

#include <QPointer>

namespace ombla {

using namespace adminqml;

namespace {

// Drops only this title's detail entry, so other titles keep what they have read. Without a
// registry there is nothing to refresh and the call does nothing.
void invalidateTitle(qint64 titleId)
{
    if (auto* r = registry())
        r->invalidate(adminTitleDetailProvider(titleId));
}

void invalidateSubtitles(qint64 fileId)
{
    if (auto* r = registry())
        r->invalidate(adminFileSubtitlesProvider(fileId));
}

// The parameters are taken by value because the coroutine outlives the caller's arguments: its
// frame keeps the strings, and the shared pointer keeps the API object alive until the request
// ends.
QCoro::Task<void> setArtworkCall(std::shared_ptr<OmblaApi> a, qint64 titleId, QString kind,
                                 QString url)
{
    auto setting = a->adminSetTitleImage(titleId, kind, url);
    co_await std::move(setting);
}

QCoro::Task<void> uploadArtworkCall(std::shared_ptr<OmblaApi> a, qint64 titleId, QString kind,
                                    QString path)
{
    auto uploading = a->adminUploadTitleImage(titleId, kind, path);
    co_await std::move(uploading);
}

// Answers false both when no picture was picked and when the write fails. The context is a
// QPointer because the dialog can stay open for as long as the user likes, and the item may be
// destroyed meanwhile.
QCoro::Task<bool> pickThenUploadArtwork(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                        AdminFiles files, qint64 titleId, QString kind)
{
    auto picking = files.pickImage();
    const std::optional<QString> path = co_await std::move(picking);
    // A card closed while its dialog was open sends nothing.
    if (!path || !context)
        co_return false;
    const QString picked = *path;
    // No suspension lies between the context check above and this call, so the context is still
    // the live item when it is handed over.
    auto running = writeThenRefetch(
        context,
        [a, titleId, kind, picked]() { return uploadArtworkCall(a, titleId, kind, picked); },
        QStringLiteral("Artwork uploaded."), [titleId]() { invalidateTitle(titleId); });
    co_return co_await std::move(running);
}

QCoro::Task<void> deleteSubtitleCall(std::shared_ptr<OmblaApi> a, qint64 subtitleId)
{
    auto deleting = a->adminDeleteSubtitle(subtitleId);
    co_await std::move(deleting);
}

QCoro::Task<void> uploadSubtitleCall(std::shared_ptr<OmblaApi> a, qint64 fileId, QString path,
                                     bool forced, QString language)
{
    auto uploading = a->adminUploadSubtitle(fileId, path, forced, language);
    co_await std::move(uploading);
}

// Failures become values here: whatever the search throws ends as an {error} map, so the awaiting
// QML gets one kind of answer to inspect instead of an exception.
QCoro::Task<QVariant> searchAnswer(std::shared_ptr<OmblaApi> a, qint64 fileId, QString language)
{
    std::exception_ptr failure;
    try {
        auto searching = a->subtitleSearch(fileId, language);
        const auto results = co_await std::move(searching);
        co_return QVariantMap{{QStringLiteral("results"), variantList(results)}};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return QVariantMap{{QStringLiteral("error"), subtitleSearchError(failure)}};
}

// The chosen result is held by value, since its provider id and language are needed after the QML
// call has returned. Success carries no data, only {ok: true}.
QCoro::Task<QVariant> fetchAnswer(std::shared_ptr<OmblaApi> a, qint64 fileId,
                                  models::SubtitleSearchResult result)
{
    std::exception_ptr failure;
    try {
        auto fetching = a->subtitleFetch(fileId, result.providerId, result.language);
        co_await std::move(fetching);
        co_return QVariantMap{{QStringLiteral("ok"), true}};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return QVariantMap{{QStringLiteral("error"), adminErrorText(failure)}};
}

// Gives the signed-out case the same {error} shape as a failed search or fetch, so the dialog
// needs no separate branch for it.
QCoro::Task<QVariant> noAnswer()
{
    co_return QVariantMap{{QStringLiteral("error"), QStringLiteral("Not signed in.")}};
}

} // namespace

QVariantMap TitleMediaViews::artworkLook(const QString& kind) const
{
    // The ombla:: prefix is required: inside this method the bare name finds the member itself,
    // which hides the namespace function. The same holds for currentArtwork, shownCandidates and
    // candidateThumb below.
    const ArtworkLook look = ombla::artworkLook(kind);
    return {{QStringLiteral("aspect"), look.aspect},
            {QStringLiteral("tileWidth"), look.tileWidth},
            {QStringLiteral("tileHeight"), look.tileHeight},
            {QStringLiteral("contain"), look.contain}};
}

QString TitleMediaViews::currentArtwork(const QVariant& detail, const QString& kind) const
{
    return ombla::currentArtwork(gadgetOf<models::AdminTitleDetail>(detail), kind)
        .value_or(QString());
}

QVariantList TitleMediaViews::shownCandidates(const QVariant& images) const
{
    return variantList(ombla::shownCandidates(listOf<models::TitleImage>(images)));
}

QString TitleMediaViews::candidateThumb(const QVariant& image) const
{
    return ombla::candidateThumb(gadgetOf<models::TitleImage>(image));
}

QString TitleMediaViews::removeTooltip(const QVariant& subtitle) const
{
    return subtitleRemoveTooltip(gadgetOf<models::Subtitle>(subtitle));
}

QString TitleMediaViews::removeMessage(const QVariant& subtitle) const
{
    return subtitleRemoveMessage(gadgetOf<models::Subtitle>(subtitle));
}

// An empty QVariant reaches QML as undefined, which lets the caller tell "no code typed" from a
// usable string.
QVariant TitleMediaViews::languageCode(const QString& typed) const
{
    const auto code = subtitleLanguageCode(typed);
    return code ? QVariant(*code) : QVariant();
}

QCoro::QmlTask TitleMediaActions::setArtwork(QObject* context, double titleId, const QString& kind,
                                             const QString& url)
{
    auto a = api();
    if (!a)
        return refused();
    // Ids arrive as double because that is QML's number type. Whole numbers up to 2^53 pass
    // through a double exactly, so the cast gives back the same id.
    const qint64 id = qint64(titleId);
    return asVariant(writeThenRefetch(
        context, [a, id, kind, url]() { return setArtworkCall(a, id, kind, url); },
        QStringLiteral("Artwork updated."), [id]() { invalidateTitle(id); }));
}

QCoro::QmlTask TitleMediaActions::uploadArtwork(QObject* context, double titleId,
                                                const QString& kind)
{
    auto a = api();
    auto* r = registry();
    // The registry is needed as well as the API here, because the file dialog helper is read from
    // it before the coroutine starts.
    if (!a || !r)
        return refused();
    return asVariant(
        pickThenUploadArtwork(context, a, r->read(adminFilesProvider), qint64(titleId), kind));
}

// Only subtitleId names what is deleted; fileId just selects the list to read again. A mismatched
// pair would delete the subtitle but refresh another file's list.
QCoro::QmlTask TitleMediaActions::removeSubtitle(QObject* context, double fileId, double subtitleId)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 file = qint64(fileId);
    const qint64 id = qint64(subtitleId);
    return asVariant(writeThenRefetch(
        context, [a, id]() { return deleteSubtitleCall(a, id); }, QString(),
        [file]() { invalidateSubtitles(file); }));
}

QCoro::QmlTask TitleMediaActions::uploadSubtitle(QObject* context, double fileId,
                                                 const QString& path, const QString& language,
                                                 bool forced)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 file = qint64(fileId);
    return asVariant(writeThenRefetch(
        context,
        [a, file, path, forced, language]() {
            // The order changes here: QML passes language before forced, while the call takes
            // forced before language.
            return uploadSubtitleCall(a, file, path, forced, language);
        },
        QStringLiteral("Subtitles added."), [file]() { invalidateSubtitles(file); }));
}

QCoro::QmlTask TitleMediaActions::searchSubtitles(double fileId, const QString& language)
{
    auto a = api();
    if (!a)
        return noAnswer();
    // Normalises the typed code first, so " EN " is searched as "en". An empty code is passed on
    // as it is.
    return searchAnswer(a, qint64(fileId), language.trimmed().toLower());
}

// A successful fetch does not refresh the file's subtitle list; reloadSubtitles is the separate
// call for that.
QCoro::QmlTask TitleMediaActions::fetchSubtitle(double fileId, const QVariant& result)
{
    auto a = api();
    if (!a)
        return noAnswer();
    return fetchAnswer(a, qint64(fileId), gadgetOf<models::SubtitleSearchResult>(result));
}

void TitleMediaActions::reloadSubtitles(double fileId)
{
    invalidateSubtitles(qint64(fileId));
}

} // namespace ombla

#include "moc_admin_title_media.cpp"
