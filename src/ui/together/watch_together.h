#pragma once

// The way into a new session from a title page: whether the user has the
// file, whether the page's title is the session the user is in already,
// and the creation of the session for the audience picked
// (audience_picker.h).

#include "api/api_exception.h"
#include "api/models/connection_models.h"
#include "api/models/title_models.h"
#include "api/models/together_models.h"
#include "registry/registry.h"
#include "services/together/together_controller.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// The snackbar's sentence when creating a session failed.
QString watchTogetherFailureText(const ApiException& e);
// Whether the current session is about that title and episode (both
// absent, or equal).
bool isSessionOf(const std::optional<models::TogetherSession>& session, qint64 titleId,
                 std::optional<qint64> episodeId);
// "To watch Heat together, …", the episode's code after a show's name.
QString needsDownloadText(const QString& titleName, const std::optional<models::Episode>& episode);

class WatchTogetherFlow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant detail MEMBER m_detail NOTIFY inputsChanged)
    Q_PROPERTY(QVariant file MEMBER m_file NOTIFY inputsChanged)
    Q_PROPERTY(QVariant episode MEMBER m_episode NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The "Download it first" dialog's text for the title and episode.
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY inputsChanged)
public:
    explicit WatchTogetherFlow(QObject* parent = nullptr);
    void setRegistry(reg::Registry* registry) { m_registry = registry; }

    bool busy() const { return m_busy; }
    // The media file's download is finished.
    Q_INVOKABLE bool hasFile() const;
    // The user is in a session on this very title and episode.
    Q_INVOKABLE bool inThisSession() const;
    QString dialogText() const;
    // Creates the session for the picked audience; lobbyWanted() when it
    // was made, failed(sentence) when the server could not be reached or
    // refused, nothing for an empty answer.
    Q_INVOKABLE void start(const QVariant& audience);

Q_SIGNALS:
    void inputsChanged();
    void busyChanged();
    void lobbyWanted();
    void failed(const QString& message);

private:
    reg::Registry* registry() const;
    qint64 titleId() const;
    std::optional<qint64> episodeId() const;
    qint64 fileId() const;
    QCoro::Task<void> _start(TogetherAudience audience);
    void setBusy(bool busy);

    reg::Registry* m_registry = nullptr;
    QVariant m_detail;
    QVariant m_file;
    QVariant m_episode;
    bool m_busy = false;
};

} // namespace ombla
