#pragma once

// The app's two share pictures (a finished movie night and an invite), the
// dialog's steps that save or copy such a picture, and their words. The
// pictures are taken from the card shown in the dialog at pixel ratio 2.

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// A finished movie night as its card shows it.
struct SessionShare
{
    QString title;
    // The first names of the others who joined, in order.
    QStringList people;
    std::optional<std::chrono::seconds> runtime;
    std::optional<int> year;
    QByteArray poster;
    QDate date;

    // "Movie night", or "Movie night with " and the names.
    QString headline() const;
    // The names that are not blank: "Ana", "Ana and Ben", "Ana, Ben and
    // Cy", "Ana, Ben and 2 others".
    static QString names(const QStringList& names);
    // "59 m", "1 h 05 m"; whole minutes, rounded down.
    static QString length(std::chrono::seconds duration);
    // "March 7".
    static QString dateText(const QDate& date);
    // The title's type size: 38 up to 26 characters, else 30.
    static int titleSize(const QString& title);
    // The chips under the title: the length from one whole minute on, the
    // year, the date.
    QStringList chips() const;
    bool operator==(const SessionShare&) const = default;
};

// An invite as its card shows it: the QR code carries `link`.
struct InviteShare
{
    QString link;
    QString code;
    std::optional<QString> inviter;
    std::optional<QString> server;

    // "<inviter> invited you", or "You're invited".
    QString headline() const;
    // "to their " with an inviter, else "to a "; the product name follows.
    QString lead() const;
    // "Join <server> and watch together, in sync.", or the line for no server.
    QString line() const;
};

// The Windows bitmap of a picture: a 40-byte BITMAPINFOHEADER and the
// pixels bottom row first, each blue, green, red, alpha; none for a picture
// without pixels.
std::optional<QByteArray> dibOf(const QImage& picture);

// The picture under a capture boundary at pixel ratio 2. Fails when the
// item is not on screen or has no size.
QCoro::Task<QImage> capturePicture(QPointer<QQuickItem> boundary);
// The same as PNG bytes; fails also when encoding fails.
QCoro::Task<QByteArray> captureCard(QPointer<QQuickItem> boundary);
QByteArray pngOf(const QImage& picture);

// Where pictures go, replaceable as a whole (tests): the clipboard (true
// when it took the picture) and a file the user chooses (true when a place
// was chosen; a failed write throws).
using CopyShareImage =
    std::function<QCoro::Task<bool>(QByteArray png, std::optional<QByteArray> dib)>;
using SaveShareImage = std::function<QCoro::Task<bool>(QString fileName, QByteArray bytes)>;
extern CopyShareImage copyShareImage;
extern SaveShareImage saveShareImage;
// The defaults. Without a host program (the Linux launcher) the PNG goes
// on the system clipboard through Qt; under the Windows host both forms go
// through its "copyImage".
QCoro::Task<bool> _copyToClipboard(QByteArray png, std::optional<QByteArray> dib);
// The app's save helper with the title "Save the picture": it writes the
// chosen file whole, so a file the user chose to replace is replaced.
QCoro::Task<bool> _saveWithPicker(QString fileName, QByteArray bytes);

// The share dialog's state: one save or copy at a time, and the line that
// tells how the last one went (empty: the default line).
class ShareCardSaver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString fileName MEMBER m_fileName NOTIFY fileNameChanged)
public:
    using QObject::QObject;
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }

    Q_INVOKABLE void save(QQuickItem* boundary);
    Q_INVOKABLE void copy(QQuickItem* boundary);

    QCoro::Task<void> saveTask(QPointer<QQuickItem> boundary);
    QCoro::Task<void> copyTask(QPointer<QQuickItem> boundary);

Q_SIGNALS:
    void changed();
    void fileNameChanged();

private:
    void setState(bool busy, const QString& status);

    bool m_busy = false;
    QString m_status;
    QString m_fileName;
};

// The cards' words and the dialog for QML: ShareCards.show(item, card,
// "ombla-invite.png", "Share this invite").
class ShareCards : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Opens the share dialog over the context's window with the card that
    // `build` makes (a card with a `showPoster` property follows the
    // dialog's poster switch); the answer comes when the dialog has closed.
    Q_INVOKABLE QCoro::QmlTask show(QQuickItem* context, QQmlComponent* build,
                                    const QString& fileName, const QString& title,
                                    bool posterChoice = false);

    // Where the save dialog starts, with the picture's name: the user's
    // pictures folder (the home folder where there is none).
    Q_INVOKABLE QUrl saveSuggestion(const QString& fileName) const;
    // The address of the QR code picture of a text (image://qr/...), in
    // the given colours.
    Q_INVOKABLE QString qrSource(const QString& text, const QColor& dark,
                                 const QColor& light) const;
    // The data of an invite's card, {link, code, inviter, server}: the
    // signed-in user's first name and the current server's name only when
    // the inviter chose to show them. `link` is what the QR code carries.
    Q_INVOKABLE QVariantMap inviteShare(const QString& link, const QString& code,
                                        bool shareHost) const;
    Q_INVOKABLE QString inviteHeadline(const QString& inviter) const;
    Q_INVOKABLE QString inviteLead(const QString& inviter) const;
    Q_INVOKABLE QString inviteLine(const QString& server) const;
    // {headline, titleSize, chips}; lengthSeconds and year may be undefined.
    Q_INVOKABLE QVariantMap sessionFace(const QString& title, const QStringList& people,
                                        const QVariant& lengthSeconds, const QVariant& year,
                                        const QDate& date) const;
};

// Turns the dialog's `closed` (a signal of a private Qt class) into one a
// coroutine can wait for.
class ShareDialogClosed : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // A dialog destroyed without closing still ends the wait.
    ~ShareDialogClosed() override { Q_EMIT closed(); }
public Q_SLOTS:
    void fire() { Q_EMIT closed(); }
Q_SIGNALS:
    void closed();
};

// The whole flow of showShareCardDialog, for callers in C++.
QCoro::Task<void> showShareCardDialog(QPointer<QQuickItem> context, QPointer<QQmlComponent> build,
                                      QString fileName, QString title, bool posterChoice = false);

} // namespace ombla
