// The player screen's side of watching together: its hooks hand over to
// the session part while the screen is a session's local player.
#include "ui/player/player_screen_state.h"
#include "ui/player/player_together.h"

#include <QQmlEngine>

namespace ombla {

// Passes the player screen's questions and acts on to its session part, m_session, so that the
// rest of the screen can call these hooks without first checking whether it plays alone.
// _openTogether makes the part once and opens it; before that the hooks answer false or do
// nothing, and hasNext falls back to the next download. A part can exist without a session,
// because open() returns early when the session is not for this file, so code that needs to know
// must ask _inSession and not test the pointer.
QObject* PlayerScreenState::sessionObject() const
{
    return m_session;
}

void PlayerScreenState::_openTogether()
{
    const bool made = !m_session;
    if (!m_session)
        m_session = new PlayerTogether(this);
    // The QML engine must not collect the part: the screen is its parent, and m_session is a plain
    // pointer that would be left dangling.
    QQmlEngine::setObjectOwnership(m_session, QQmlEngine::CppOwnership);
    // Connected before open(), which reports a change at its end, so that this first state already
    // reaches _rebuild.
    connect(m_session, &PlayerTogether::changed, this, [this] { _rebuild(); });
    m_session->open();
    // The views read the part before it exists; alone nothing else may
    // change to tell them it is there (what they show solo reads it too).
    if (made)
        Q_EMIT rebuilt();
}

bool PlayerScreenState::hasNext() const
{
    // In a session the next download is not consulted, even when the session has no next episode.
    if (_inSession())
        return m_session->togetherNext().has_value();
    return m_nextJob.has_value();
}

bool PlayerScreenState::_inSession() const
{
    return m_session && m_session->inSession();
}

bool PlayerScreenState::_hostOnly(const QString& verb)
{
    // True means the act was refused and the viewer has been told so by a toast; the caller must
    // stop there.
    return m_session && m_session->hostOnly(verb);
}

bool PlayerScreenState::_sessionBlocksSkip() const
{
    return m_session && m_session->sessionBlocksSkip();
}

bool PlayerScreenState::_typing() const
{
    return m_session && m_session->typing();
}

bool PlayerScreenState::_cardShowing() const
{
    return m_session && m_session->cardShowing();
}

void PlayerScreenState::_openEndFlow(const QString& why)
{
    if (m_session)
        m_session->openEndFlow(why);
}

void PlayerScreenState::_episodeEndedTogether()
{
    if (m_session)
        m_session->episodeEnded();
}

bool PlayerScreenState::_runSessionAct(PlayerAct act, int digit)
{
    PlayerTogether* t = m_session;
    if (!t)
        return false;
    // An act that is not listed returns false, which leaves it to the caller; the digit counts for
    // react alone.
    switch (act) {
    case PlayerAct::closeChat:
        t->closeChat();
        return true;
    case PlayerAct::armTray:
        t->armTray();
        return true;
    case PlayerAct::acceptRequest:
    case PlayerAct::declineRequest:
        t->answerRequest(act == PlayerAct::acceptRequest);
        return true;
    case PlayerAct::voteYes:
    case PlayerAct::voteNo:
        t->answerVote(act == PlayerAct::voteYes);
        return true;
    case PlayerAct::askRewind:
        t->askRewind();
        return true;
    case PlayerAct::askIntermission:
        t->askIntermission();
        return true;
    case PlayerAct::openChat:
        t->openChat();
        return true;
    case PlayerAct::closeTray:
        t->closeTray();
        return true;
    case PlayerAct::closeSounds:
        t->closeSounds();
        return true;
    case PlayerAct::toggleTray:
        t->toggleTray();
        return true;
    case PlayerAct::react:
        t->reactAt(digit);
        return true;
    case PlayerAct::toggleSounds:
        t->toggleSounds();
        return true;
    default:
        return false;
    }
}

} // namespace ombla
