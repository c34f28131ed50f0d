#pragma once

// What plays on one other device of the account, as the server reports it
// from that device's heartbeats.

#include "api/models/together_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace ombla {

struct CompanionSession
{
    Q_GADGET
    Q_PROPERTY(qint64 deviceId MEMBER deviceId)
    Q_PROPERTY(QString deviceName MEMBER deviceName)
    Q_PROPERTY(bool tvMode MEMBER tvMode)
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(qint64 titleId MEMBER titleId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QVariant episodeLabel READ qmlEpisodeLabel)
    Q_PROPERTY(QVariant posterUrl READ qmlPosterUrl)
    Q_PROPERTY(double positionS MEMBER positionS)
    Q_PROPERTY(double durationS MEMBER durationS)
    Q_PROPERTY(bool paused MEMBER paused)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt)
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QList<ombla::models::UserRef> participants MEMBER participants)
    Q_PROPERTY(bool controllable MEMBER controllable)
public:
    qint64 deviceId = 0;
    QString deviceName;
    bool tvMode = false;
    qint64 mediaFileId = 0;
    qint64 titleId = 0;
    QString title;
    std::optional<QString> episodeLabel;
    std::optional<QString> posterUrl;
    double positionS = 0;
    double durationS = 0;
    bool paused = true;
    QDateTime updatedAt;
    std::optional<QString> sessionId;
    QList<models::UserRef> participants;
    bool controllable = false;

    // None for anything that is not an item: no object, or "device_id" or
    // "media_file_id" that is not a number. An item whose "title_id",
    // "position_s", "duration_s", "poster_url" or "together"."session_id"
    // has the wrong type is unreadable and throws models::ModelReadError.
    // `now` stands in for a missing or unreadable "updated_at".
    static std::optional<CompanionSession> tryParse(const Json& value, const QDateTime& now);
    static std::optional<CompanionSession> tryParse(const Json& value);

    // The position at `time` (the device's own clock): it stands while
    // paused, else runs on from updatedAt (never backwards), up to the
    // duration when one is known.
    double positionAt(const QDateTime& time) const;

    // "S2 E5 · Pilot" from season, episode and name; none when neither part is there.
    static std::optional<QString> episodeLabelOf(const Json& episode);

    QVariant qmlEpisodeLabel() const { return episodeLabel ? QVariant(*episodeLabel) : QVariant(); }
    QVariant qmlPosterUrl() const { return posterUrl ? QVariant(*posterUrl) : QVariant(); }
    QVariant qmlSessionId() const { return sessionId ? QVariant(*sessionId) : QVariant(); }
    bool operator==(const CompanionSession&) const = default;
};

} // namespace ombla
