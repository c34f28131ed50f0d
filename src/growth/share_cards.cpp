/*
 * Words the share cards for a movie night and an invite, takes a picture of the card shown in a
 * dialog, and saves or copies it. ShareCards hands QML the wording and opens the dialog, whose
 * coroutine ends when the dialog closes or is destroyed. ShareCardSaver runs one save or copy at a
 * time: capturePicture grabs the item, pngOf and dibOf encode it, and the replaceable
 * copyShareImage or saveShareImage delivers it. Items and the saver are held through QPointer
 * because either can be destroyed while a coroutine waits. Capture and encoding failures travel as
 * exceptions up to the saver's tasks, which clear the busy flag.
 */
#include "growth/share_cards.h"

#include "account/auth_controller.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/diagnostics_bundle.h"
#include "growth/invite_words.h"
#include "growth/native_bridge.h"
#include "growth/qr_image.h"
#include "state/prefs_entries.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItemGrabResult>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace ombla {

namespace {

const QString kShareLog = QStringLiteral("share");
// A frame that never comes (a window hidden meanwhile) ends the capture
// instead of holding the dialog busy. It bounds only that failure: a busy
// computer drawing with software GL can take seconds over one frame of the
// card at twice its size, and a capture cut short there is a copy lost.
constexpr std::chrono::milliseconds kGrabWait{30000};

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

bool blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// Writes the lowest byte first whatever the machine's own order: 40 in four bytes becomes 28 00 00
// 00 in hex. The caller must have sized `out` to hold at + bytes.
void putLe(QByteArray& out, qsizetype at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

// ---- the words -------------------------------------------------------------

QString SessionShare::names(const QStringList& names)
{
    QStringList kept;
    for (const QString& n : names)
        if (!n.trimmed().isEmpty())
            kept << n;
    // Three names are all spelled out, so the count of others starts at 2: five names give "Ana,
    // Ben and 3 others".
    switch (kept.size()) {
    case 0:
        return {};
    case 1:
        return kept[0];
    case 2:
        return kept[0] + QStringLiteral(" and ") + kept[1];
    case 3:
        return kept[0] + QStringLiteral(", ") + kept[1] + QStringLiteral(" and ") + kept[2];
    default:
        return kept[0] + QStringLiteral(", ") + kept[1] + QStringLiteral(" and ") +
               QString::number(kept.size() - 2) + QStringLiteral(" others");
    }
}

QString SessionShare::headline() const
{
    const QString joined = names(people);
    if (joined.isEmpty())
        return QStringLiteral("Movie night");
    return QStringLiteral("Movie night with ") + joined;
}

QString SessionShare::length(std::chrono::seconds duration)
{
    const qint64 minutes = duration.count() / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" m");
    // Minutes are padded to two digits: 3,719 seconds are 61 whole minutes, which gives "1 h 01
    // m".
    return QStringLiteral("%1 h %2 m").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString SessionShare::dateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    // The month names are fixed English, whatever the system's locale. month() runs from 1 to 12,
    // hence the minus one, and the check above keeps an invalid date's 0 away from the index.
    return QString::fromLatin1(kMonths[date.month() - 1]) + u' ' + QString::number(date.day());
}

int SessionShare::titleSize(const QString& title)
{
    // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair counts once and
    // does not shrink the title early.
    return title.toUcs4().size() <= 26 ? 38 : 30;
}

QStringList SessionShare::chips() const
{
    QStringList out;
    if (runtime && runtime->count() >= 60)
        out << length(*runtime);
    if (year)
        out << QString::number(*year);
    if (date.isValid())
        out << dateText(date);
    return out;
}

QString InviteShare::headline() const
{
    if (blank(inviter))
        return QStringLiteral("You're invited");
    return inviter->trimmed() + QStringLiteral(" invited you");
}

QString InviteShare::lead() const
{
    return blank(inviter) ? QStringLiteral("to a ") : QStringLiteral("to their ");
}

QString InviteShare::line() const
{
    if (blank(server))
        return QStringLiteral("Movies and shows with your people, in sync.");
    return QStringLiteral("Join ") + server->trimmed() +
           QStringLiteral(" and watch together, in sync.");
}

// ---- pictures --------------------------------------------------------------

std::optional<QByteArray> dibOf(const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return std::nullopt;
    const int w = rgba.width();
    const int h = rgba.height();
    // Widened before multiplying so that a large picture does not overflow int. Four bytes a pixel
    // also keep each row on the 4-byte boundary bitmaps need, so there is no padding: 3 by 2
    // pixels take 24 bytes, 64 with the header.
    const qsizetype pixels = qsizetype(w) * h * 4;
    QByteArray out(40 + pixels, '\0');
    putLe(out, 0, 40, 4);
    putLe(out, 4, quint32(w), 4);
    // Positive: the rows are stored bottom-up.
    putLe(out, 8, quint32(h), 4);
    putLe(out, 12, 1, 2);
    putLe(out, 14, 32, 2);
    putLe(out, 16, 0, 4);
    putLe(out, 20, quint32(pixels), 4);
    char* dst = out.data() + 40;
    for (int row = h - 1; row >= 0; --row) {
        const uchar* src = rgba.constScanLine(row);
        for (int x = 0; x < w; ++x, src += 4, dst += 4) {
            dst[0] = char(src[2]);
            dst[1] = char(src[1]);
            dst[2] = char(src[0]);
            dst[3] = char(src[3]);
        }
    }
    return out;
}

QByteArray pngOf(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        throw std::runtime_error("the picture could not be encoded");
    return bytes;
}

QCoro::Task<QImage> capturePicture(QPointer<QQuickItem> boundary)
{
    if (!boundary || !boundary->window() || boundary->width() <= 0 || boundary->height() <= 0)
        throw std::runtime_error("nothing to capture");
    const QSize size(qRound(boundary->width() * 2), qRound(boundary->height() * 2));
    const QSharedPointer<QQuickItemGrabResult> grab = boundary->grabToImage(size);
    if (!grab)
        throw std::runtime_error("the card cannot be captured");
    // The scene graph draws the grab later, so image() is empty until ready fires. The wait yields
    // nothing on a timeout. `grab` must stay alive across it, since it owns the result being
    // waited on.
    const auto ready = co_await qCoro(grab.data(), &QQuickItemGrabResult::ready, kGrabWait);
    if (!ready)
        throw std::runtime_error("the card was not drawn");
    QImage picture = grab->image();
    if (picture.isNull())
        throw std::runtime_error("the card was not drawn");
    co_return picture;
}

QCoro::Task<QByteArray> captureCard(QPointer<QQuickItem> boundary)
{
    auto capturing = capturePicture(std::move(boundary));
    const QImage picture = co_await std::move(capturing);
    co_return pngOf(picture);
}

// ---- where pictures go -----------------------------------------------------

QCoro::Task<bool> _copyToClipboard(QByteArray png, std::optional<QByteArray> dib)
{
    if (!dynamic_cast<NoHostLinkChannel*>(NativeBridge::channel().get())) {
        auto asking = NativeBridge::copyImage(std::move(png), std::move(dib));
        co_return co_await std::move(asking);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage image;
    // Decoded before the clipboard is touched, so bytes that are no PNG leave its present content
    // alone.
    if (!clipboard || !image.loadFromData(png, "PNG"))
        co_return false;
    // Offers the exact PNG bytes and a decoded image, as programs differ in which they ask for.
    // The clipboard takes ownership of the object, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    data->setImageData(image);
    clipboard->setMimeData(data);
    co_return true;
}

QCoro::Task<bool> _saveWithPicker(QString fileName, QByteArray bytes)
{
    return diagnostics::saveBytesToFile(QStringLiteral("Save the picture"), std::move(fileName),
                                        std::move(bytes));
}

CopyShareImage copyShareImage = _copyToClipboard;
SaveShareImage saveShareImage = _saveWithPicker;

// ---- the dialog's state ----------------------------------------------------

void ShareCardSaver::setState(bool busy, const QString& status)
{
    m_busy = busy;
    m_status = status;
    Q_EMIT changed();
}

void ShareCardSaver::save(QQuickItem* boundary)
{
    if (m_busy)
        return;
    // The task runs at once up to its first wait, so busy is already set when this returns and a
    // second click is turned away.
    detach(saveTask(boundary), kShareLog);
}

void ShareCardSaver::copy(QQuickItem* boundary)
{
    if (m_busy)
        return;
    detach(copyTask(boundary), kShareLog);
}

QCoro::Task<void> ShareCardSaver::saveTask(QPointer<QQuickItem> boundary)
{
    if (m_busy)
        co_return;
    // The saver may be destroyed during either wait, so `self` is checked before members are
    // touched again.
    QPointer<ShareCardSaver> self(this);
    setState(true, m_status);
    // Three outcomes: empty after an exception, false when no place was chosen, true when saved.
    // They end as "Couldn't save it", the default line and "Saved".
    std::optional<bool> chosen;
    try {
        auto capturing = captureCard(boundary);
        const QByteArray png = co_await std::move(capturing);
        if (!self)
            co_return;
        auto saving = saveShareImage(m_fileName, png);
        chosen = co_await std::move(saving);
    } catch (const std::exception& e) {
        appLog().warn(kShareLog, QStringLiteral("share picture not saved"), {{"error", e.what()}});
    }
    if (!self)
        co_return;
    if (!chosen)
        setState(false, QStringLiteral("Couldn't save it"));
    else
        setState(false, *chosen ? QStringLiteral("Saved") : QString());
}

QCoro::Task<void> ShareCardSaver::copyTask(QPointer<QQuickItem> boundary)
{
    if (m_busy)
        co_return;
    QPointer<ShareCardSaver> self(this);
    setState(true, m_status);
    try {
        auto capturing = capturePicture(boundary);
        QImage picture = co_await std::move(capturing);
        const QByteArray png = pngOf(picture);
        const std::optional<QByteArray> dib = dibOf(picture);
        // Both encodings are complete, so the pixels are freed before a wait of unknown length:
        // 720 by 960 pixels are about 2.8 MB.
        picture = QImage();
        auto copying = copyShareImage(png, dib);
        const bool copied = co_await std::move(copying);
        if (self)
            setState(false, copied ? QStringLiteral("Copied")
                                   : QStringLiteral("Couldn't copy it. Save it instead."));
    } catch (...) {
        // Not a refusal of the clipboard: the line stays as it was and the
        // failure goes to the app's handler.
        if (self)
            setState(false, m_status);
        // Goes on to whoever runs the task. Busy had to be reset first, or each later save or copy
        // would be turned away.
        throw;
    }
}

// ---- QML -------------------------------------------------------------------

QCoro::Task<void> showShareCardDialog(QPointer<QQuickItem> context, QPointer<QQmlComponent> build,
                                      QString fileName, QString title, bool posterChoice)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        co_return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Ombla/ShareCardDialog.qml")));
    // Creation is split in two so that the properties below are in place before bindings are
    // evaluated and Component.onCompleted runs; setting them after completeCreate would let the
    // dialog start with its defaults.
    QObject* made = component.beginCreate(engine->rootContext());
    if (!made) {
        appLog().warn(kShareLog, QStringLiteral("share dialog not made"),
                      {{"error", component.errorString().toStdString()}});
        co_return;
    }
    QPointer<QObject> dialog(made);
    // The QObject parent ties the dialog's life to the context; the `parent` property below is a
    // different thing, the visual item it opens over.
    made->setParent(context);
    made->setProperty("parent", QVariant::fromValue<QQuickItem*>(context));
    made->setProperty("title", title);
    made->setProperty("fileName", fileName);
    made->setProperty("build", QVariant::fromValue<QQmlComponent*>(build.data()));
    made->setProperty("posterChoice", posterChoice);
    component.completeCreate();
    // A child of the dialog, so it is destroyed with it and its destructor ends the wait below
    // even if the dialog's own signal never comes.
    auto* closed = new ShareDialogClosed(made);
    QObject::connect(made, SIGNAL(closed()), closed, SLOT(fire()));
    auto waiting = qCoro(closed, &ShareDialogClosed::closed);
    QMetaObject::invokeMethod(made, "open");
    co_await std::move(waiting);
    // Null when the dialog was destroyed, for example with its context. deleteLater and not
    // delete, since this can run while the dialog is still emitting its closed signal.
    if (dialog)
        dialog->deleteLater();
}

QCoro::QmlTask ShareCards::show(QQuickItem* context, QQmlComponent* build, const QString& fileName,
                                const QString& title, bool posterChoice)
{
    return showShareCardDialog(context, build, fileName, title, posterChoice);
}

QUrl ShareCards::saveSuggestion(const QString& fileName) const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(fileName));
}

QString ShareCards::qrSource(const QString& text, const QColor& dark, const QColor& light) const
{
    return qrImageSource(text, dark, light);
}

QVariantMap ShareCards::inviteShare(const QString& link, const QString& code, bool shareHost) const
{
    QString inviter;
    QString server;
    // Without a registry or the inviter's consent both names stay empty strings, which the invite
    // wordings treat as absent: the card then says "You're invited".
    if (auto* r = reg::Registry::current(); r && shareHost) {
        if (const auto& user = r->read(authProvider).user)
            inviter = firstName(user->displayName);
        server = currentServerName(r->read(prefsProvider)).value_or(QString());
    }
    return {{QStringLiteral("link"), link},
            {QStringLiteral("code"), code},
            {QStringLiteral("inviter"), inviter},
            {QStringLiteral("server"), server}};
}

QString ShareCards::inviteHeadline(const QString& inviter) const
{
    return InviteShare{{}, {}, inviter, {}}.headline();
}

QString ShareCards::inviteLead(const QString& inviter) const
{
    return InviteShare{{}, {}, inviter, {}}.lead();
}

QString ShareCards::inviteLine(const QString& server) const
{
    return InviteShare{{}, {}, {}, server}.line();
}

QVariantMap ShareCards::sessionFace(const QString& title, const QStringList& people,
                                    const QVariant& lengthSeconds, const QVariant& year,
                                    const QDate& date) const
{
    SessionShare share;
    share.title = title;
    share.people = people;
    // JavaScript's undefined arrives as an invalid variant and null as a null one, and either
    // leaves the chip out. Fractions are cut: 5400.9 seconds count as 5400.
    if (lengthSeconds.isValid() && !lengthSeconds.isNull())
        share.runtime = std::chrono::seconds(qint64(lengthSeconds.toDouble()));
    if (year.isValid() && !year.isNull())
        share.year = year.toInt();
    share.date = date;
    return {{QStringLiteral("headline"), share.headline()},
            {QStringLiteral("titleSize"), SessionShare::titleSize(title)},
            {QStringLiteral("chips"), share.chips()}};
}

} // namespace ombla

#include "moc_share_cards.cpp"
