#pragma once

// The invitation card's words and its Join, and the presence avatar's dot.
// Names and titles come from other people, so the card's sentence escapes
// them before it is drawn as rich text: what they typed shows as typed.

#include "api/models/together_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

// "<b>Ann</b> wants to watch <b>Heat</b> together" as rich text, each
// name escaped; "Someone" for a host without a name, "something" for a
// session without a title card.
QString inviteSentence(const models::TogetherSession& session);
// "S01E02 · Pilot" for an episode, else "".
QString inviteEpisodeLine(const models::TogetherSession& session);
// The side of the presence dot for an avatar of that side.
double presenceDotSize(double avatarSize);

class InviteViewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString sentence(const QVariant& session) const;
    Q_INVOKABLE QString episodeLine(const QVariant& session) const;
    Q_INVOKABLE double dotSize(double avatarSize) const { return presenceDotSize(avatarSize); }
};

// One invitation card's answers. Join runs once at a time; when it answers
// a session, the lobby is opened through `host` (its openLobby()), as long
// as that view is still there, even if the card has gone.
class InviteJoin : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool joining READ joining NOTIFY joiningChanged)
    Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY hostChanged)
public:
    explicit InviteJoin(QObject* parent = nullptr);
    void setRegistry(reg::Registry* registry) { m_registry = registry; }

    bool joining() const { return m_joining; }
    QObject* host() const { return m_host; }
    void setHost(QObject* host);

    Q_INVOKABLE void join(const QString& sessionId);
    Q_INVOKABLE void decline(const QString& sessionId);

Q_SIGNALS:
    void joiningChanged();
    void hostChanged();

private:
    reg::Registry* registry() const;
    QCoro::Task<void> _join(QString sessionId);

    reg::Registry* m_registry = nullptr;
    QPointer<QObject> m_host;
    bool m_joining = false;
};

} // namespace ombla
