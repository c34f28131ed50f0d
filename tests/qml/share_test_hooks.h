#pragma once

// Test-only hooks for the share pictures: pictures taken the way the share
// dialog takes them, read back (size, the QR code through zxing-cpp, the
// bitmap's layout), the save dialog answered for the dialog, files and the
// system clipboard.

#include "core/diagnostics_bundle.h"
#include "core/json.h"
#include "core/json_file.h"
#include "growth/finished_night.h"
#include "growth/growth_state.h"
#include "growth/share_cards.h"
#include "keepsakes/keepsake.h"
#include "registry/registry.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QVariant>

#include <qcoro/qcoroqmltask.h>

#include <memory>

namespace ombla::test {

class ShareTestHooks : public QObject
{
    Q_OBJECT
public:
    ~ShareTestHooks() override { reset(); }

    // The picture under an item as the dialog takes it, read back:
    // {width, height, qr, ecLevel, dibLength, dibHeight, firstPixel,
    // bottomLeft} with both pixels as [b, g, r, a].
    Q_INVOKABLE QCoro::QmlTask inspect(QQuickItem* item) { return _inspect(item); }

    // The save dialog answers this file (empty: cancelled). With `writes`
    // it first writes the picture there itself, as some platforms' dialogs
    // do; dialogWrote() then tells the MD5 of what it wrote.
    Q_INVOKABLE void answerSave(const QString& path, bool writes = false)
    {
        diagnostics::setSaveLocationPicker([path](QString, QString) { return _answer(path); });
        if (!writes)
            return;
        QPointer<ShareTestHooks> self(this);
        saveShareImage = [self, path](QString name, QByteArray bytes) {
            JsonFile::writeBytesSync(path, bytes);
            if (self)
                self->m_dialogWrote = md5(bytes);
            return _saveWithPicker(std::move(name), std::move(bytes));
        };
    }
    Q_INVOKABLE QString dialogWrote() const { return m_dialogWrote; }
    // A keepsake read from the server's JSON form, for a stub.
    Q_INVOKABLE QVariant keepsake(const QVariantMap& entry) const
    {
        auto k = keepsakes::Keepsake::fromJson(json::fromVariant(entry));
        return k ? QVariant::fromValue(*k) : QVariant();
    }
    // A watch-together night ending in the current registry, as the player
    // records it; runtime 0 for none.
    Q_INVOKABLE void wrapNight(const QString& title, const QStringList& names,
                               const QString& poster, double runtimeS)
    {
        reg::Registry::current()
            ->holder(finishedNightProvider)
            .wrapped(FinishedNight::of(runtimeS > 0 ? std::optional(runtimeS) : std::nullopt, names,
                                       poster.isEmpty() ? std::nullopt : std::optional(poster),
                                       title, QDateTime(QDate(2026, 3, 7), QTime(21, 0)), 2014));
    }
    Q_INVOKABLE int goodSessions() const
    {
        return reg::Registry::current()->read(growthProvider).goodSessions;
    }
    // A folder of this test's own for saved files.
    Q_INVOKABLE QString folder()
    {
        if (!m_dir)
            m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->path();
    }
    Q_INVOKABLE void writeFile(const QString& path, const QString& text)
    {
        JsonFile::writeBytesSync(path, text.toUtf8());
    }
    // The file's bytes as {size, png}; size -1 for no file.
    Q_INVOKABLE QVariantMap file(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {{QStringLiteral("size"), -1}, {QStringLiteral("png"), false}};
        const QByteArray bytes = f.readAll();
        return {{QStringLiteral("size"), bytes.size()},
                {QStringLiteral("png"), bytes.startsWith("\x89PNG")},
                {QStringLiteral("md5"), md5(bytes)},
                {QStringLiteral("text"), QString::fromUtf8(bytes.left(64))}};
    }
    // What the system clipboard holds: {png, image, width, height, text}.
    Q_INVOKABLE QVariantMap clipboard() const
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QImage image = data ? qvariant_cast<QImage>(data->imageData()) : QImage();
        return {{QStringLiteral("png"), data && data->hasFormat(QStringLiteral("image/png"))},
                {QStringLiteral("image"), data && data->hasImage()},
                {QStringLiteral("width"), image.width()},
                {QStringLiteral("height"), image.height()},
                {QStringLiteral("text"), data ? data->text() : QString()}};
    }
    Q_INVOKABLE void clearClipboard() { QGuiApplication::clipboard()->clear(); }
    // The clipboard refuses the next copies.
    Q_INVOKABLE void refuseCopies()
    {
        copyShareImage = [](QByteArray, std::optional<QByteArray>) -> QCoro::Task<bool> {
            co_return false;
        };
    }
    Q_INVOKABLE void reset()
    {
        copyShareImage = _copyToClipboard;
        saveShareImage = _saveWithPicker;
        diagnostics::setSaveLocationPicker({});
    }

private:
    static QString md5(const QByteArray& bytes)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    static QCoro::Task<std::optional<QString>> _answer(QString path)
    {
        if (path.isEmpty())
            co_return std::nullopt;
        co_return path;
    }
    static QList<QVariant> pixelAt(const QByteArray& dib, qsizetype offset)
    {
        QList<QVariant> out;
        for (int i = 0; i < 4; ++i)
            out << int(uchar(dib.at(offset + i)));
        return out;
    }
    static QCoro::Task<QVariant> _inspect(QPointer<QQuickItem> item)
    {
        auto capturing = capturePicture(item);
        const QImage picture = co_await std::move(capturing);
        const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
        const auto read =
            ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                               ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        const auto dib = dibOf(picture);
        const QRgb bottomLeft = picture.pixel(0, picture.height() - 1);
        qint32 height = 0;
        if (dib)
            std::memcpy(&height, dib->constData() + 8, 4);
        co_return QVariantMap{
            {QStringLiteral("width"), picture.width()},
            {QStringLiteral("height"), picture.height()},
            {QStringLiteral("qr"),
             read.isValid() ? QString::fromStdString(read.text()) : QString()},
            {QStringLiteral("ecLevel"), QString::fromStdString(read.ecLevel())},
            {QStringLiteral("dibLength"), dib ? dib->size() : -1},
            {QStringLiteral("dibHeight"), height},
            {QStringLiteral("firstPixel"), dib ? QVariant(pixelAt(*dib, 40)) : QVariant()},
            {QStringLiteral("bottomLeft"), QVariantList{qBlue(bottomLeft), qGreen(bottomLeft),
                                                        qRed(bottomLeft), qAlpha(bottomLeft)}}};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dialogWrote;
};

inline void registerShareTestHooks()
{
    qmlRegisterSingletonType<ShareTestHooks>(
        "OmblaTest", 1, 0, "ShareTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ShareTestHooks; });
}

} // namespace ombla::test
