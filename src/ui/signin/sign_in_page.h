#pragma once

// The state of the sign-in page shared by all its steps, and the server
// step: typing an address, probing its candidates, and the recent servers.
// Everything the page needs from outside comes through SignInPageSeams, so
// the view wires the app's entries and tests wire fakes.

#include "core/prefs.h"
#include "ui/signin/server_probe.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace ombla {

// The steps of the sign-in page, in order; the index is the step's value.
enum class LoginStep { server, signIn, join, forgot, reset, resetAsked, request, requested };

struct SignInPageSeams
{
    std::function<AppPrefs()> prefs;
    std::function<void(const std::function<AppPrefs(const AppPrefs&)>&)> updatePrefs;
    // One probe of one address (at most 12 s is the page's own limit).
    std::function<QCoro::Task<ServerFacts>(QString)> fetch;
    // The compatibility note for a probe answer, or none.
    std::function<std::optional<QString>(const Json&)> compatNote;
};

class SignInPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SignInPages.create")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString stepName READ stepName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool setupNeeded READ setupNeeded NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString serverText READ serverText WRITE setServerText NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QVariant note READ note NOTIFY changed)
    Q_PROPERTY(QVariant unreachable READ unreachable NOTIFY changed)
    Q_PROPERTY(QVariant compatNote READ compatNote NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
    Q_PROPERTY(QVariant serverIcon READ serverIcon NOTIFY changed)
    Q_PROPERTY(QString setupOffer READ setupOffer NOTIFY changed)
    // Its own signal, so the recent tiles are rebuilt only when the list changes.
    Q_PROPERTY(QVariantList recents READ recents NOTIFY recentsChanged)
    // The server header's status line and the address field's example.
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString exampleHost READ exampleHost CONSTANT)
public:
    static inline const QString kExampleHost = QStringLiteral("ombla.local");

    explicit SignInPage(SignInPageSeams seams, QObject* parent = nullptr);

    int step() const { return int(m_step); }
    LoginStep loginStep() const { return m_step; }
    QString stepName() const;
    bool busy() const { return m_busy; }
    bool checking() const { return m_checking; }
    bool connected() const { return m_connected; }
    bool setupNeeded() const { return m_setupNeeded; }
    QString url() const { return m_url; }
    QString serverText() const { return m_serverText; }
    void setServerText(const QString& text);
    QVariant error() const { return opt(m_error); }
    QVariant note() const { return opt(m_note); }
    QVariant unreachable() const { return opt(m_unreachable); }
    QVariant compatNote() const { return opt(m_compatNote); }
    bool hasInfo() const { return m_info.has_value(); }
    QString serverName() const;
    QVariant serverIcon() const;
    QString setupOffer() const;
    QVariantList recents() const;
    QString statusLine() const;
    QString exampleHost() const { return kExampleHost; }
    const std::optional<models::ServerInfo>& info() const { return m_info; }

    // Whether the start step wants a probe of the saved server.
    bool wantsRefresh() const { return m_step == LoginStep::signIn; }

    Q_INVOKABLE void go(int step, const QVariant& note = {});
    Q_INVOKABLE void back();
    // Submitting the address field or pressing Continue; does nothing while
    // an action runs (Enter in a field included).
    Q_INVOKABLE void connectServer(const QString& exact = {});
    Q_INVOKABLE void refreshInfo();
    Q_INVOKABLE void changeServer();
    Q_INVOKABLE void forget(const QString& url);
    Q_INVOKABLE void clearSetupOffer();
    // After a sign-in or join: the server goes first in the recent list.
    Q_INVOKABLE void remember();

    // The actions as tasks, for tests and for the later steps.
    QCoro::Task<void> connectTask(QString exact);
    QCoro::Task<void> refreshTask();

signals:
    void changed();
    void recentsChanged();
    void setupRequested();

private:
    static QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
    QCoro::Task<ServerFacts> fetchInfo(QString url);
    void useServer(const QString& url);
    QString host(const QString& url) const;

    SignInPageSeams m_seams;
    LoginStep m_step = LoginStep::server;
    QString m_url;
    QString m_serverText;
    std::optional<models::ServerInfo> m_info;
    bool m_checking = false;
    bool m_connected = false;
    bool m_setupNeeded = false;
    bool m_busy = false;
    bool m_fromInvite = false;
    std::optional<QString> m_unreachable;
    std::optional<QString> m_error;
    std::optional<QString> m_note;
    std::optional<QString> m_compatNote;
};

// The host of a server address, with its port unless it is the scheme's
// default; the text unchanged when it has no host.
QString serverHost(const QString& address);

} // namespace ombla
