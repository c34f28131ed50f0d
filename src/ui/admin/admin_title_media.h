#pragma once

// The title editor's artwork and files cards for QML: which picture each
// kind shows and how, the candidates offered, and the writes that change
// a title's pictures and a file's subtitles.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

class TitleMediaViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // {aspect, tileWidth, tileHeight, contain} of "poster", "backdrop", "logo".
    Q_INVOKABLE QVariantMap artworkLook(const QString& kind) const;
    // The kind's current picture path of an AdminTitleDetail; empty without one.
    Q_INVOKABLE QString currentArtwork(const QVariant& detail, const QString& kind) const;
    Q_INVOKABLE QVariantList shownCandidates(const QVariant& images) const;
    Q_INVOKABLE QString candidateThumb(const QVariant& image) const;

    Q_INVOKABLE QString removeTooltip(const QVariant& subtitle) const;
    Q_INVOKABLE QString removeMessage(const QVariant& subtitle) const;
    // The typed language code trimmed and lower-cased; undefined when empty.
    Q_INVOKABLE QVariant languageCode(const QString& typed) const;
};

// Each write goes through runAdmin with the context item (its outcome in
// the admin screen's snack bar), refetches what it changed and answers
// true on success.
class TitleMediaActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Artwork: a candidate by its full address, or a picture picked on
    // this computer (false, and nothing sent, when none was picked or the
    // context went away meanwhile). Both read the title again.
    Q_INVOKABLE QCoro::QmlTask setArtwork(QObject* context, double titleId, const QString& kind,
                                          const QString& url);
    Q_INVOKABLE QCoro::QmlTask uploadArtwork(QObject* context, double titleId, const QString& kind);

    // Subtitles of one media file; each reads only that file's list again.
    Q_INVOKABLE QCoro::QmlTask removeSubtitle(QObject* context, double fileId, double subtitleId);
    Q_INVOKABLE QCoro::QmlTask uploadSubtitle(QObject* context, double fileId, const QString& path,
                                              const QString& language, bool forced);
    // The search dialog's calls, outside the snack bar: {results} or
    // {error} (the sentence to show), and {ok: true} or {error}.
    Q_INVOKABLE QCoro::QmlTask searchSubtitles(double fileId, const QString& language);
    Q_INVOKABLE QCoro::QmlTask fetchSubtitle(double fileId, const QVariant& result);
    // Reads the file's subtitle list again.
    Q_INVOKABLE void reloadSubtitles(double fileId);
};

} // namespace ombla
