#pragma once

// What the compatibility gate and its notice show, from the sign-in, the
// server's compatibility, the updater and the current route.

#include "core/scheduler.h"
#include "registry/registry.h"
#include "updates/compat_gate.h"

#include <QObject>
#include <QString>

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace ombla {

// Opens the product's download page in the browser; replaced in tests.
using OpenDownloadPage = std::function<void(const QString& address)>;
extern const reg::ValueProvider<OpenDownloadPage> openDownloadPageProvider;
// The build's download page ("Get the latest Ombla").
QString downloadPageAddress();

class CompatGateState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "none", "updateApp" or "serverTooOld": the screen laid over the app.
    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
public:
    static constexpr qint64 kTickMs = 60'000;

    explicit CompatGateState(QObject* parent = nullptr);

    QString screen() const;
    bool isAdmin() const { return m_admin; }
    QString body() const { return m_body; }
    QString buttonLabel() const { return m_button.label; }
    bool buttonEnabled() const { return m_button.enabled; }

    // The update screen's main button.
    Q_INVOKABLE void press();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    CompatScreen m_shown = CompatScreen::none;
    bool m_admin = false;
    QString m_body;
    GateButton m_button;
    Timer m_tick;
    std::vector<reg::Subscription> m_subs;
};

class CompatNoticeState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
public:
    explicit CompatNoticeState(QObject* parent = nullptr);

    bool shown() const { return !m_text.isEmpty(); }
    QString text() const { return m_text; }
    bool isAdmin() const { return m_admin; }

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QString m_text;
    bool m_admin = false;
    std::vector<reg::Subscription> m_subs;
};

} // namespace ombla
