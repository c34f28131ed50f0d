/*
 * Exposes the settings to QML as read-only properties that share one change signal, with invokable
 * methods for the edits. The view never writes a property: it calls a setter, and the new value
 * returns through the stores and changed(). Short messages leave through snack(), and the picture
 * change is also available as an awaitable task.
 */
#pragma once

// The settings page's state for its view: the sections for who is signed
// in and what the server offers, every row's value, and the changes, each
// stored the moment it is made.

#include "ui/settings/settings_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// Lives on the thread of its QML view and holds little itself: the sections, two flags and its
// subscriptions. The properties marked CONSTANT are fixed lists that the view reads once, so they
// must not come to depend on stored state.
class SettingsPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
    Q_PROPERTY(QString downloadDir READ downloadDir NOTIFY changed)
    Q_PROPERTY(int maxConcurrent READ maxConcurrent NOTIFY changed)
    Q_PROPERTY(QString subtitlePref READ subtitlePref NOTIFY changed)
    Q_PROPERTY(QString subtitleSize READ subtitleSize NOTIFY changed)
    Q_PROPERTY(bool autoDeleteWatched READ autoDeleteWatched NOTIFY changed)
    Q_PROPERTY(bool crashReports READ crashReports NOTIFY changed)
    Q_PROPERTY(bool togetherIntro READ togetherIntro NOTIFY changed)
    Q_PROPERTY(bool autoAcceptRewinds READ autoAcceptRewinds NOTIFY changed)
    Q_PROPERTY(QString seats READ seats NOTIFY changed)
    Q_PROPERTY(bool guessYear READ guessYear NOTIFY changed)
    Q_PROPERTY(bool soloReactions READ soloReactions NOTIFY changed)
    Q_PROPERTY(bool startInTv READ startInTv NOTIFY changed)
    Q_PROPERTY(QString versionTitle READ versionTitle NOTIFY changed)
    Q_PROPERTY(QString versionSubtitle READ versionSubtitle NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QVariant avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString emailSubtitle READ emailSubtitle NOTIFY changed)
    Q_PROPERTY(bool emailKnown READ emailKnown NOTIFY changed)
    Q_PROPERTY(QVariant email READ email NOTIFY changed)
    Q_PROPERTY(bool avatarBusy READ avatarBusy NOTIFY changed)
    Q_PROPERTY(QVariantList subtitleChoices READ subtitleChoices CONSTANT)
    Q_PROPERTY(QVariantList sizeChoices READ sizeChoices CONSTANT)
    Q_PROPERTY(QVariantList seatsChoices READ seatsChoices CONSTANT)
    Q_PROPERTY(QVariantList concurrencyChoices READ concurrencyChoices CONSTANT)
public:
    explicit SettingsPage(QObject* parent = nullptr);
    ~SettingsPage() override;

    // Converted anew on each read, since QML can't use SettingsSection directly; C++ callers take
    // sectionList() instead.
    QVariantList sections() const { return sectionsVariant(m_sections); }
    // A reference into the page, replaced by the next refresh, so copy it to keep it.
    const QList<SettingsSection>& sectionList() const { return m_sections; }
    QString serverUrl() const;
    QString downloadDir() const;
    int maxConcurrent() const;
    QString subtitlePref() const;
    QString subtitleSize() const;
    bool autoDeleteWatched() const;
    bool crashReports() const;
    bool togetherIntro() const;
    bool autoAcceptRewinds() const;
    QString seats() const;
    bool guessYear() const;
    bool soloReactions() const;
    bool startInTv() const;
    QString versionTitle() const;
    QString versionSubtitle() const;
    QString userName() const;
    QString username() const;
    QVariant avatar() const;
    QString emailSubtitle() const;
    bool emailKnown() const;
    QVariant email() const;
    bool avatarBusy() const { return m_avatarBusy; }
    QVariantList subtitleChoices() const;
    QVariantList sizeChoices() const;
    QVariantList seatsChoices() const;
    QVariantList concurrencyChoices() const;

    // Takes a number, although concurrencyChoices() lists its values as strings.
    Q_INVOKABLE void setMaxConcurrent(int n);
    Q_INVOKABLE void setAutoDeleteWatched(bool on);
    // Expects a "value" from subtitleChoices(), not the label shown to the user.
    Q_INVOKABLE void setSubtitlePref(const QString& name);
    Q_INVOKABLE void setSubtitleSize(const QString& name);
    Q_INVOKABLE void setCrashReports(bool on);
    Q_INVOKABLE void setTogetherIntro(bool on);
    Q_INVOKABLE void setAutoAcceptRewinds(bool on);
    // Expects a name as listed by seatsChoices().
    Q_INVOKABLE void setSeats(const QString& name);
    Q_INVOKABLE void setGuessYear(bool on);
    Q_INVOKABLE void setSoloReactions(bool on);
    Q_INVOKABLE void setStartInTv(bool on);
    Q_INVOKABLE void signOut();

    // The folder picker's answer: true when the change is to be confirmed.
    Q_INVOKABLE bool folderPicked(const QString& path) const;
    // Call it once the user has confirmed; files already downloaded stay where they are.
    Q_INVOKABLE void useFolder(const QString& path);

    // The profile picture; each does nothing while a change runs.
    Q_INVOKABLE void pickAvatar(const QVariant& value);
    // Takes a local file path, not a file URL, because the size check hands it to QFileInfo as it
    // is.
    Q_INVOKABLE void uploadAvatar(const QString& path);
    Q_INVOKABLE void avatarPickerFailed();

    // After the account dialogs answered true.
    Q_INVOKABLE void emailSaved();
    Q_INVOKABLE void passwordChanged();

    // The avatar change as a task, for tests.
    using AvatarChange = std::function<QCoro::Task<std::optional<QString>>()>;
    // Finishes without calling the change when another is running. An answer from the change is
    // shown as a snack, and an empty answer stays silent.
    QCoro::Task<void> runAvatar(AvatarChange change);

Q_SIGNALS:
    // Covers every property at once, so one emission makes all bindings read again; a new property
    // needs its source listened to in the constructor.
    void changed();
    void snack(const QString& text);

private:
    // Static so that the only link to the page is the guarded pointer, which turns null when the
    // page goes.
    static QCoro::Task<void> _runAvatar(QPointer<SettingsPage> self, AvatarChange change);
    void refresh();
    // Has three outcomes for the rows to tell apart: not loaded, loaded without an address, and
    // loaded with one.
    reg::AsyncValue<std::optional<QString>> emailEntry() const;
    void say(const QString& text) { Q_EMIT snack(text); }

    QList<SettingsSection> m_sections;
    // True from the start of a picture change until its answer is in; it also backs avatarBusy for
    // the view.
    bool m_avatarBusy = false;
    // The sign-in state as of the last refresh(), kept so that the sections and the e-mail rows
    // agree.
    bool m_signedIn = false;
    // Their callbacks capture this, so they must not outlive the page; being members, they end
    // with it.
    std::vector<reg::Subscription> m_subs;
    // Held only while the account rows are shown, so the e-mail is asked
    // for only when there is an account to ask about.
    reg::Subscription m_emailSub;
};

} // namespace ombla
