/*
 * Runs the export of a recap from the button to the finished folder: it asks for a place, waits
 * briefly for the streak, has the cards built and drawn, writes them into a new folder and opens
 * it. RecapExport holds the inputs, the busy flag and the message, while the free functions do the
 * work and touch none of its state. run() is a coroutine that may outlive its object, so after a
 * wait it checks for that before using members. Exceptions from the steps end there as a log line
 * and a message.
 */
#include "ui/recap/recap_export.h"

#include "core/app_log.h"
#include "core/atomic_file.h"
#include "core/first_within.h"
#include "registry/registry.h"
#include "services/feature_flags.h"
#include "services/streak_entry.h"
#include "ui/downloads/import_picker.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QStandardPaths>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <qcoro/qcoroprocess.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ombla::recap {

namespace {

// Past this many folders of one name, something other than earlier exports
// is making them: stop rather than count on.
constexpr int kMaxFolderNumber = 10000;
// The file explorer hands the folder to its running instance and returns;
// one that hangs is not waited for longer than this.
constexpr int kRevealWaitMs = 30000;

std::filesystem::path fsPath(const QString& path)
{
    // Goes through a wide string because on Windows a narrow path is read in the system's code
    // page, which can lose characters of a title.
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

// Creates the folder when nothing is at its path; false when something is.
bool createFresh(const QString& path)
{
    // Creating and testing are one call, so a folder that another program makes at the same moment
    // is reported as taken and not reused.
    std::error_code error;
    if (std::filesystem::create_directory(fsPath(path), error))
        return true;
    // Without an error a folder was there; with one, a file of that name
    // is there as well taken, and anything else is a real failure.
    if (!error || std::filesystem::exists(fsPath(path)))
        return false;
    throw std::runtime_error("cannot create the folder " + path.toStdString() + ": " +
                             error.message());
}

// The gadgets of a QML list, leaving out what is not one; and back.
template <typename T> QList<T> gadgetsOf(const QVariantList& list)
{
    QList<T> out;
    for (const QVariant& v : list)
        if (v.canConvert<T>())
            out << v.value<T>();
    return out;
}
template <typename T> QVariantList variantsOf(const QList<T>& list)
{
    QVariantList out;
    for (const T& item : list)
        out << QVariant::fromValue(item);
    return out;
}

} // namespace

QString recapFolderName(const QString& title, qint64 year)
{
    return QStringLiteral("Ombla %1 %2").arg(title).arg(year);
}

QString safeFolderName(const QString& name)
{
    // Each character Windows forbids in a name becomes one space, and the trimming comes after
    // that, so "?Ana/Ben*" ends as "Ana Ben". A name made only of such characters ends empty,
    // which saveRecapCards() refuses.
    QString out = name;
    for (QChar& c : out)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char(' ');
    // Only spaces are trimmed: a name never starts or ends with anything
    // else the user did not type.
    qsizetype from = 0;
    qsizetype to = out.size();
    while (from < to && out[from] == QLatin1Char(' '))
        ++from;
    while (to > from && out[to - 1] == QLatin1Char(' '))
        --to;
    return out.mid(from, to - from);
}

QCoro::Task<QString> saveRecapCards(QString folder, QString name, QList<RecapPicture> pictures)
{
    const QString safe = safeFolderName(name);
    if (safe.isEmpty())
        throw std::runtime_error("the folder name is empty");
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
    const QDir parent(folder);
    QString target;
    // Tries the plain name, then "name (2)", "name (3)" and so on until a folder could be created.
    // Earlier exports are therefore never written into, and target stays empty until this call
    // owns a new folder.
    for (int n = 1; target.isEmpty(); ++n) {
        if (n > kMaxFolderNumber)
            throw std::runtime_error("no free folder name for " + safe.toStdString());
        const QString candidate =
            parent.filePath(n == 1 ? safe : QStringLiteral("%1 (%2)").arg(safe).arg(n));
        if (createFresh(candidate))
            target = candidate;
    }
    const QDir into(target);
    for (const auto& [fileName, bytes] : pictures) {
        try {
            // The view borrows the picture's memory without copying; pictures is held by value in
            // this coroutine, which keeps the bytes alive through the write.
            atomicfile::writeNew(fsPath(into.filePath(fileName)),
                                 std::string_view(bytes.constData(), size_t(bytes.size())), true);
        } catch (const std::system_error& e) {
            throw std::runtime_error(e.what());
        }
    }
    co_return target;
}

QCoro::Task<std::optional<models::Streak>> recapStreak(reg::Registry* registry)
{
    // The streak is an extra: with no registry, the feature off, a failure or the time limit
    // passed, the result is empty and the cards are made without it.
    if (!registry || !registry->read(featureFlagsProvider).streaks())
        co_return std::nullopt;
    // Whichever comes first, a value, a failure or the limit, ends the wait.
    using Race = detail::ValueRace<models::Streak>;
    // Shared, because the timer and the listener hold it in their callbacks alongside this
    // coroutine.
    auto wait = std::make_shared<Race>();
    Timer limit = Timer::singleShot(kRecapStreakLimitMs, [wait]() { wait->finish(); });
    reg::Subscription following;
    try {
        following = registry->listen(
            streakProvider,
            [wait](const auto&, const reg::AsyncValue<models::Streak>& streak) {
                // A loading state is passed over, and a value arriving after the end is ignored.
                // An error ends the wait without storing anything.
                if (!wait->done && !streak.isLoading() && !streak.hasError() && streak.value)
                    wait->value = streak.value;
                if (streak.hasError() || wait->value)
                    wait->finish();
            },
            true);
    } catch (const std::exception& e) {
        appLog().debug(QStringLiteral("recap"), QStringLiteral("no streak for the pictures"),
                       {{"error", e.what()}});
        co_return std::nullopt;
    }
    // Named, not a temporary: g++ 12 mishandles temporary awaiters.
    Race::Awaiter awaiter{wait};
    co_await awaiter;
    co_return wait->value;
}

// Fills either the address or the program with its arguments, never both, and _reveal() tells them
// apart by the empty address. On Windows a folder of "C:/Windows/" leads to
// "C:\Windows\explorer.exe", with the trailing separator removed first so it is not doubled.
RevealStep revealStep(const QString& folder, bool windows, const QString& windowsFolder)
{
    if (windows) {
        // Spelled out, not through QDir: the rule is the same whichever
        // system it is asked on.
        QString explorer = QString(windowsFolder).replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (explorer.endsWith(QLatin1Char('\\')))
            explorer.chop(1);
        return {QUrl(), explorer + QStringLiteral("\\explorer.exe"),
                QStringList{QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\'))}};
    }
    return {QUrl::fromLocalFile(folder), QString(), QStringList()};
}

std::optional<QString> fallbackRecapFolder(const QString& downloads, const QString& documents)
{
    // writableLocation() gives an empty string when the system has no such place, so empty means
    // try the next one.
    if (!downloads.isEmpty())
        return downloads;
    if (!documents.isEmpty())
        return documents;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> _pickFolder()
{
    try {
        // A dialog that returns no folder passes that on, and run() then stops. Only an exception,
        // such as no dialog being available, leads to the fallback folders below.
        co_return co_await systemFolderDialog(QStringLiteral("Choose where to save your year"));
    } catch (const std::exception& e) {
        appLog().debug(QStringLiteral("recap"), QStringLiteral("no folder dialog"),
                       {{"error", e.what()}});
    }
    co_return fallbackRecapFolder(
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QCoro::Task<void> _reveal(QString folder)
{
#ifdef _WIN32
    wchar_t windowsFolder[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(windowsFolder, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too small; either way
    // there is no usable path, and the folder is simply not opened.
    if (length == 0 || length >= MAX_PATH)
        co_return;
    const RevealStep step =
        revealStep(folder, true, QString::fromWCharArray(windowsFolder, length));
#else
    const RevealStep step = revealStep(folder, false, QString());
#endif
    if (!step.address.isEmpty()) {
        QDesktopServices::openUrl(step.address);
        co_return;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(step.program);
    process->setArguments(step.arguments);
    auto started = qCoro(*process).start();
    // By now the pictures are saved, so an explorer that does not start, or is killed after the
    // wait, ends quietly here.
    if (!co_await std::move(started))
        co_return;
    auto finished = qCoro(*process).waitForFinished(kRevealWaitMs);
    if (!co_await std::move(finished))
        process->kill();
}

// run() calls these three steps through variables, so another function with the same signature can
// be put in their place.
PickRecapFolder pickRecapFolder = _pickFolder;
RenderRecapPictures renderRecapPictures = renderRecapCards;
RevealFolder revealFolder = _reveal;

} // namespace ombla::recap

namespace ombla {

RecapExport::RecapExport(QObject* parent) : QObject(parent) {}

RecapExport::~RecapExport() = default;

QVariant RecapExport::recap() const
{
    return m_recap ? QVariant::fromValue(*m_recap) : QVariant();
}

void RecapExport::setRecap(const QVariant& recap)
{
    // Anything that is not a recap clears the stored one, and run() then returns before asking for
    // a folder.
    if (recap.canConvert<models::Recap>())
        m_recap = recap.value<models::Recap>();
    else
        m_recap.reset();
    Q_EMIT inputsChanged();
}

QVariantList RecapExport::people() const
{
    return recap::variantsOf(m_people);
}

void RecapExport::setPeople(const QVariantList& people)
{
    m_people = recap::gadgetsOf<models::User>(people);
    Q_EMIT inputsChanged();
}

QVariantList RecapExport::badges() const
{
    return recap::variantsOf(m_badges);
}

void RecapExport::setBadges(const QVariantList& badges)
{
    m_badges = recap::gadgetsOf<models::CoupleBadge>(badges);
    Q_EMIT inputsChanged();
}

void RecapExport::start()
{
    if (!m_busy)
        detach(run(), QStringLiteral("recap"));
}

QCoro::Task<void> RecapExport::run()
{
    if (m_busy || !m_recap)
        co_return;
    // Taken before the first wait, since this object can be destroyed while the dialog is open.
    const auto alive = m_alive.watch();
    std::optional<QString> folder;
    try {
        folder = co_await recap::pickRecapFolder();
    } catch (const std::exception& e) {
        appLog().debug(QStringLiteral("recap"), QStringLiteral("no folder picked"),
                       {{"error", e.what()}});
    }
    if (!folder || !alive)
        co_return;
    // Set only once a folder is known, so a cancelled dialog changes neither the busy state nor
    // the last message.
    m_busy = true;
    m_message.clear();
    Q_EMIT changed();

    // What the export works from is taken now: the screen may change its
    // recap, or go, while the pictures are made.
    const models::Recap year = *m_recap;
    const QString title = m_title;
    const QList<models::User> people = m_people;
    const QList<models::CoupleBadge> badges = m_badges;
    // Becomes null by itself if the engine is destroyed during the wait for the streak.
    QPointer<QQmlEngine> engine = qmlEngine(this);
    QString message;
    try {
        const auto streak = co_await recap::recapStreak(reg::Registry::current());
        const auto cards = recap::buildRecapCards(year, badges, people, streak, title);
        const auto pictures = co_await recap::renderRecapPictures(
            engine, cards, recap::recapCardImages(year, people));
        const QString saved = co_await recap::saveRecapCards(
            *folder, recap::recapFolderName(title, year.year), pictures);
        co_await recap::revealFolder(saved);
        message = QStringLiteral("Saved %1 pictures").arg(pictures.size());
    } catch (const std::exception& e) {
        appLog().debug(QStringLiteral("recap"),
                       QStringLiteral("Recap pictures: ") + QString::fromUtf8(e.what()));
        message = QStringLiteral("Couldn't save them");
    }
    // The steps above work on local copies; _done() writes members, so it may run only while the
    // object still exists.
    if (alive)
        _done(message);
}

void RecapExport::_done(const QString& message)
{
    m_busy = false;
    m_message = message;
    // changed() is sent twice for one export: below with the result and the busy flag down, and
    // from this timer once the message is cleared.
    m_messageTimer = Timer::singleShot(recap::kRecapMessageMs, [this]() {
        m_message.clear();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

} // namespace ombla

#include "moc_recap_export.cpp"
