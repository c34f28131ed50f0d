#pragma once

// What the update views show, read from the updater's published state and
// the entries beside it; the views only lay it out.

#include "core/scheduler.h"
#include "registry/registry.h"
#include "updates/update_notices.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ombla {

// The restart into a ready update and the what's-new sheet, asked for from
// any view; the update overlay shows the dialogs and messages they lead to.
class UpdateActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit UpdateActions(QObject* parent = nullptr) : QObject(parent) {}

    // Restarts into the ready update when nothing blocks it, otherwise asks
    // for the wait dialog; a restart that does not start asks for a message.
    Q_INVOKABLE void restartToUpdate();
    Q_INVOKABLE void showWhatsNew(const QVariant& release, bool offerRestart);
    // The account menu's entry {value: "update", label}, or undefined;
    // read once, when the menu is built.
    Q_INVOKABLE QVariant updateMenuEntry() const;
    // The menu's selection handler.
    Q_INVOKABLE void menuChosen(const QString& value);
    // The removal dialog. The overlay holds it, not the settings page: the
    // removal signs out, which replaces the page while the removal runs.
    Q_INVOKABLE void showRemoveApp() { Q_EMIT removeAppWanted(); }

Q_SIGNALS:
    void waitWanted();
    void removeAppWanted();
    void restartFailed(const QString& message);
    void whatsNewWanted(const QVariant& release, bool offerRestart);
};

// The pill, the banner, the wait dialog and the sheet's footer.
class UpdateNoticeState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pillShown READ pillShown NOTIFY changed)
    Q_PROPERTY(QString pillLabel READ pillLabel NOTIFY changed)
    Q_PROPERTY(QString pillTooltip READ pillTooltip NOTIFY changed)
    Q_PROPERTY(QVariant release READ release NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    Q_PROPERTY(bool installOnQuit READ installOnQuit NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)
    Q_PROPERTY(QString bannerKind READ bannerKind NOTIFY changed)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY changed)
    Q_PROPERTY(QString bannerHint READ bannerHint NOTIFY changed)
    Q_PROPERTY(QString blocker READ blocker NOTIFY changed)
    Q_PROPERTY(QString waitTitle READ waitTitle NOTIFY changed)
    Q_PROPERTY(QString waitBody READ waitBody NOTIFY changed)
    Q_PROPERTY(bool offerRestart MEMBER m_offerRestart NOTIFY changed)
    // "none", "restart" or "installOnQuit".
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(QString installOnQuitText READ installOnQuitText NOTIFY changed)
public:
    explicit UpdateNoticeState(QObject* parent = nullptr);

    bool pillShown() const { return updateNoticeShown(m_state); }
    QString pillLabel() const { return updatePillLabel(m_state); }
    QString pillTooltip() const { return updatePillTooltip(m_state); }
    QVariant release() const;
    QString version() const;
    bool installing() const { return m_state.installing; }
    bool installOnQuit() const { return m_state.installOnQuit; }
    bool mandatory() const { return m_state.mandatory; }
    QString bannerKind() const;
    QString bannerTitle() const;
    QString bannerHint() const;
    QString blocker() const { return m_blocker.value_or(QString()); }
    QString waitTitle() const { return updateWaitTexts(m_blocker, version()).title; }
    QString waitBody() const { return updateWaitTexts(m_blocker, version()).body; }
    QString footer() const;
    QString installOnQuitText() const { return installOnQuitRowText(m_blocker); }

    // The banner's "Later": hides this version's banner for 24 hours.
    Q_INVOKABLE void later();
    Q_INVOKABLE void setInstallOnQuit(bool on);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    UpdateState m_state;
    std::optional<UpdateBannerKind> m_banner;
    std::optional<QString> m_blocker;
    bool m_offerRestart = false;
    std::vector<reg::Subscription> m_subs;
};

// The "updated" toast: the release this launch was updated to, until the
// user closes it, opens what's new, or 14 seconds pass.
class UpdatedToastState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QVariant release READ release NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool hasNotes READ hasNotes NOTIFY changed)
public:
    static constexpr qint64 kShowMs = 14'000;

    explicit UpdatedToastState(QObject* parent = nullptr);

    bool shown() const { return m_release.has_value(); }
    QVariant release() const;
    QString text() const;
    bool hasNotes() const;
    Q_INVOKABLE void dismiss();
    // Dismisses the toast and answers the release it showed, as a copy
    // that outlives the toast's own property.
    Q_INVOKABLE QVariant dismissForWhatsNew();

Q_SIGNALS:
    void changed();

private:
    void seen(const std::optional<models::AppRelease>& release);

    std::optional<models::AppRelease> m_release;
    bool m_timerStarted = false;
    Timer m_timer;
    reg::Subscription m_sub;
};

// The update settings' rows.
class UpdateSettingsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionTitle READ versionTitle NOTIFY changed)
    Q_PROPERTY(bool supported READ supported NOTIFY changed)
    Q_PROPERTY(QString channel READ channel NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QString statusSubtitle READ statusSubtitle NOTIFY changed)
    Q_PROPERTY(bool checkShown READ checkShown NOTIFY changed)
    Q_PROPERTY(QString checkLabel READ checkLabel NOTIFY changed)
    Q_PROPERTY(bool checkEnabled READ checkEnabled NOTIFY changed)
    Q_PROPERTY(bool whatsNewShown READ whatsNewShown NOTIFY changed)
    Q_PROPERTY(bool restartShown READ restartShown NOTIFY changed)
    Q_PROPERTY(QString restartLabel READ restartLabel NOTIFY changed)
    Q_PROPERTY(bool restartEnabled READ restartEnabled NOTIFY changed)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool installOnQuitShown READ installOnQuitShown NOTIFY changed)
    Q_PROPERTY(QString installOnQuitSubtitle READ installOnQuitSubtitle NOTIFY changed)
    Q_PROPERTY(bool installOnQuit READ installOnQuit NOTIFY changed)
    Q_PROPERTY(QVariant release READ release NOTIFY changed)
public:
    explicit UpdateSettingsState(QObject* parent = nullptr);

    QString versionTitle() const { return QStringLiteral("Ombla ") + m_facts.appVersion; }
    bool supported() const { return m_facts.supported; }
    QString channel() const { return m_channel; }
    QString statusIcon() const { return m_row.icon; }
    QString statusColor() const { return m_row.iconColor; }
    QString statusTitle() const { return m_row.title; }
    QString statusSubtitle() const { return m_row.subtitle; }
    bool checkShown() const { return m_row.checkShown; }
    QString checkLabel() const { return m_row.checkLabel; }
    bool checkEnabled() const { return m_row.checkEnabled; }
    bool whatsNewShown() const { return m_row.whatsNewShown; }
    bool restartShown() const { return m_row.restartShown; }
    QString restartLabel() const { return m_row.restartLabel; }
    bool restartEnabled() const { return m_row.restartEnabled; }
    bool progressShown() const { return m_row.progressShown; }
    double progress() const { return m_state.progress; }
    bool installOnQuitShown() const { return m_row.installOnQuitShown; }
    QString installOnQuitSubtitle() const { return m_row.installOnQuitSubtitle; }
    bool installOnQuit() const { return m_state.installOnQuit; }
    QVariant release() const;

    Q_INVOKABLE void check();
    // "stable" or "beta".
    Q_INVOKABLE void setChannel(const QString& channel);
    Q_INVOKABLE void setInstallOnQuit(bool on);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    UpdateState m_state;
    UpdateSettingsFacts m_facts;
    UpdateStatusRow m_row;
    QString m_channel;
    std::vector<reg::Subscription> m_subs;
};

} // namespace ombla
