#pragma once

// Saving a year recap as pictures: the user picks a folder, the recap's
// cards are drawn off screen, a new folder of numbered PNG files is made
// inside the chosen one and then shown in the system's file manager. The
// three steps that end outside the app (the folder dialog, drawing, showing
// the folder) are replaceable as a whole, for tests.

#include "api/models/fun_models.h"
#include "api/models/recap_models.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "ui/art_view.h"
#include "ui/recap/recap_cards.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QQmlEngine;

namespace ombla::reg {
class Registry;
}

namespace ombla::recap {

// "Ombla Our Year 2027".
QString recapFolderName(const QString& title, qint64 year);
// The name with each character that no file system takes in a folder name
// (\ / : * ? " < > |) as a space, trimmed at both ends.
QString safeFolderName(const QString& name);

// Makes a new folder named (after safeFolderName) name inside folder, or
// "name (2)", "name (3)", ... when that one is there, and writes each
// picture into it under its file name, flushed to disk one after the
// other. The new folder is created exclusively, so a folder that appears
// meanwhile is never merged into, and each file too, so nothing there is
// ever replaced. Gives back the new folder's path; fails when the folder
// or a file can't be made or written (the files written before stay).
QCoro::Task<QString> saveRecapCards(QString folder, QString name, QList<RecapPicture> pictures);

// The longest the export waits for the streak before it goes on without.
inline constexpr qint64 kRecapStreakLimitMs = 3000;
// The streak the cards show: none while the server has streaks off (then
// nothing is asked for), else the streak entry's value once it has one,
// none on its failure or after kRecapStreakLimitMs.
QCoro::Task<std::optional<models::Streak>> recapStreak(reg::Registry* registry);

// How a folder is shown: an address for the desktop's own handler, or a
// program run with an argument list (never a command line a shell reads).
struct RevealStep
{
    QUrl address;
    QString program;
    QStringList arguments;
};
// On Windows the file explorer from the Windows folder, by its full path;
// elsewhere the folder's file address for the desktop's default handler.
RevealStep revealStep(const QString& folder, bool windows, const QString& windowsFolder);

// Where the pictures go when no folder dialog can be shown: Downloads,
// else Documents, else nowhere.
std::optional<QString> fallbackRecapFolder(const QString& downloads, const QString& documents);

// The three replaceable steps, each holding its default.
using PickRecapFolder = std::function<QCoro::Task<std::optional<QString>>()>;
using RenderRecapPictures = std::function<QCoro::Task<QList<RecapPicture>>(
    QQmlEngine* engine, QList<RecapCard> cards, QList<ArtImage> images)>;
using RevealFolder = std::function<QCoro::Task<void>(QString folder)>;
extern PickRecapFolder pickRecapFolder;
extern RenderRecapPictures renderRecapPictures;
extern RevealFolder revealFolder;
// The defaults: the folder dialog "Choose where to save your year" (with
// the fall-back above when it can't be shown), and showing the folder
// (every failure ignored).
QCoro::Task<std::optional<QString>> _pickFolder();
QCoro::Task<void> _reveal(QString folder);

inline constexpr qint64 kRecapMessageMs = 5000;

} // namespace ombla::recap

namespace ombla {

// The state of the recap screen's "Save pictures" control: one export at
// a time, and the outcome's message for 5 s. Once the control is gone, an
// export still running goes on to its end but changes nothing.
class RecapExport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant recap READ recap WRITE setRecap NOTIFY inputsChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList people READ people WRITE setPeople NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList badges READ badges WRITE setBadges NOTIFY inputsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    explicit RecapExport(QObject* parent = nullptr);
    ~RecapExport() override;

    QVariant recap() const;
    void setRecap(const QVariant& recap);
    QVariantList people() const;
    void setPeople(const QVariantList& people);
    QVariantList badges() const;
    void setBadges(const QVariantList& badges);
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }

    // A click: starts the export unless one runs.
    Q_INVOKABLE void start();
    // The export itself, for tests that await it.
    QCoro::Task<void> run();

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void _done(const QString& message);

    std::optional<models::Recap> m_recap;
    QString m_title;
    QList<models::User> m_people;
    QList<models::CoupleBadge> m_badges;
    bool m_busy = false;
    QString m_message;
    Timer m_messageTimer;
    AliveToken m_alive;
};

} // namespace ombla
