#pragma once

// The streaming card of the server settings page: the server's upload
// figure and where it comes from, the owner's speed test, the streaming
// limits and the streams running now. The server measures and budgets; the
// card shows its report and sends changed settings back.

#include "streaming/streaming_models.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The outside speed-test service the owner's subtitle names.
inline constexpr const char* kSpeedTestHost = "speed.cloudflare.com";

// How long ago, the card's own way: minutes below an hour ("5 min ago",
// the future counting as 0), whole hours below 48 ("30 h ago"), then whole
// days ("2 days ago"); nothing without a time.
QString streamingWhen(const std::optional<QDateTime>& time, const QDateTime& now);
QString streamingSourcePhrase(const QString& source);
// "~850 kbps", or "Unknown" while the server has no upload figure.
QString streamingHeadline(const ServerCapacity& capacity);
// "home upload, measured from real downloads (5 min ago)".
QString streamingHeadlineNote(const ServerCapacity& capacity, const QDateTime& now);
// The measurements behind the figure, joined with " · ".
QString streamingFactsLine(const ServerCapacity& capacity);
// The home upload field starts with the setting to the nearest whole
// number, or empty (measure it) when it is not above 0.
QString homeUploadFieldText(double mbps);
// What Enter in that field sends: the text read as a real number, or 0
// (measure again) when it does not read as a finite one.
double homeUploadValue(const QString& text);
// "Last: ~25.0 Mbps, 3 min ago"; empty without a last test.
QString selftestLastLine(const AdminStreaming& report, const QDateTime& now);
QString streamingBudgetLine(const AdminStreaming& report);
QString ownerSelftestSubtitle();
// One running stream: what follows the person's name (" · Dark S01E02")
// and its second line.
QString streamWhatText(const ActiveStream& stream);
QString streamDetailLine(const ActiveStream& stream);

class StreamingAdminViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Everything the card body shows of a report (the entry's value):
    // {headline, note, facts, homeUpload, selftestAllowed, enabled,
    // maxStreams, buffering, lastLine, selftestError, budget,
    // streamsHeading, streams: [{lan, who, what, detail}]}.
    Q_INVOKABLE QVariantMap body(const QVariant& report) const;
    // "Couldn't load streaming: " and the failure's text form.
    Q_INVOKABLE QString loadFailure(QObject* watch) const;
    Q_INVOKABLE QString ownerSubtitle(bool owner) const;
    Q_INVOKABLE QString ownerOnly() const;
    // [{value, label}] of the two choice rows.
    Q_INVOKABLE QVariantList maxStreamChoices() const;
    Q_INVOKABLE QVariantList bufferingChoices() const;
};

// The card's own state: whether a test it started runs, and its writes.
// Messages go to the snack bar of the admin screen the card sits in, and
// only while the card is shown.
class StreamingAdminState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    // An item of the card, to find the screen's snack bar by.
    Q_PROPERTY(QObject* context READ context WRITE setContext NOTIFY contextChanged)
public:
    using QObject::QObject;
    bool testing() const { return m_testing; }
    QObject* context() const { return m_context; }
    void setContext(QObject* context);

    // The owner's two switches.
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setSelftestAllowed(bool on);
    // A chip's pick (the selected one's too) is sent one step later, so
    // the tap returns at once.
    Q_INVOKABLE void pickMaxStreams(int value);
    Q_INVOKABLE void pickBuffering(const QString& value);
    // Enter in the home upload field.
    Q_INVOKABLE void sendHomeUpload(const QString& text);
    // "Test upload now": waits up to 90 s for the server's answer.
    Q_INVOKABLE void selftest();

    // The put step: only the changed keys; on success the report is read
    // again, on failure "Couldn't save: " says why.
    void put(Json changes);

Q_SIGNALS:
    void testingChanged();
    void contextChanged();

private:
    static QCoro::Task<void> runPut(QPointer<StreamingAdminState> self, Json changes);
    static QCoro::Task<void> runSelftest(QPointer<StreamingAdminState> self);
    void say(const QString& text) const;
    void setTesting(bool on);

    bool m_testing = false;
    QPointer<QObject> m_context;
};

} // namespace ombla
