#pragma once

// Test-only hooks for pictures drawn off screen: a render whose picture is
// kept for its pixels to be read, the windows that exist meanwhile, and
// image sources that never answer or fail at once, for warming the cache
// on the virtual clock.

#include "core/json.h"
#include "core/scheduler.h"
#include "keepsakes/offscreen.h"
#include "ui/art_view.h"
#include "ui/recap/recap_cards.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QSet>
#include <QVariant>
#include <QWindow>

#include <qcoro/qcoroqmltask.h>

#include <memory>
#include <utility>

namespace ombla::test {

// Answers "held/..." never, "once/..." with a red picture the first time
// and never again (a view shows it only when it finds the one warming put
// in the cache), and everything else at once with no picture, as the art
// provider answers artwork that cannot be had.
class StallResponse : public QQuickImageResponse
{
public:
    StallResponse(bool answers, QImage picture) : m_picture(std::move(picture))
    {
        if (answers)
            QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
    }
    QQuickTextureFactory* textureFactory() const override
    {
        return m_picture.isNull() ? nullptr
                                  : QQuickTextureFactory::textureFactoryForImage(m_picture);
    }

private:
    QImage m_picture;
};
class StallProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize&) override
    {
        if (id.startsWith(QStringLiteral("once/"))) {
            QMutexLocker lock(&m_mutex);
            const bool first = !m_answered.contains(id);
            m_answered.insert(id);
            QImage red(20, 30, QImage::Format_ARGB32);
            red.fill(Qt::red);
            return new StallResponse(first, first ? red : QImage());
        }
        return new StallResponse(!id.startsWith(QStringLiteral("held")), QImage());
    }

private:
    // Requests come from the image reader's thread.
    QMutex m_mutex;
    QSet<QString> m_answered;
};

// Stands in for the artwork provider: holds every answer until open(),
// then gives a red picture for each, as artwork that comes late.
class LateArtProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse* requestImageResponse(const QString&, const QSize&) override
    {
        QImage red(20, 30, QImage::Format_ARGB32);
        red.fill(Qt::red);
        auto* response = new StallResponse(false, red);
        QMutexLocker lock(&m_mutex);
        if (m_open)
            QMetaObject::invokeMethod(response, &QQuickImageResponse::finished,
                                      Qt::QueuedConnection);
        else
            m_held << response;
        return response;
    }
    void open()
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        for (const QPointer<QQuickImageResponse>& response : std::exchange(m_held, {}))
            if (response)
                QMetaObject::invokeMethod(response.data(), &QQuickImageResponse::finished,
                                          Qt::QueuedConnection);
    }

private:
    // Requests come from the image reader's thread.
    QMutex m_mutex;
    bool m_open = false;
    QList<QPointer<QQuickImageResponse>> m_held;
};

class OffscreenTestHooks : public QObject
{
    Q_OBJECT
public:
    // Renders view at w x h; the answer is {width, height, png} or
    // {error}. The picture stays for pixel().
    Q_INVOKABLE QCoro::QmlTask render(QQmlComponent* view, const QVariantMap& properties, double w,
                                      double h)
    {
        return _render(QPointer<OffscreenTestHooks>(this), view, properties, w, h);
    }
    // [r, g, b, a] of the last picture at pixel (x, y).
    Q_INVOKABLE QVariantList pixel(int x, int y) const
    {
        const QColor c = m_picture.pixelColor(x, y);
        return {c.red(), c.green(), c.blue(), c.alpha()};
    }
    // How many pixels of the rectangle are strongly coloured (a colour
    // emoji) rather than grey or white.
    Q_INVOKABLE int colouredPixels(int x, int y, int w, int h) const
    {
        int count = 0;
        for (int j = y; j < y + h && j < m_picture.height(); ++j)
            for (int i = x; i < x + w && i < m_picture.width(); ++i)
                if (m_picture.pixelColor(i, j).hsvSaturation() > 120 &&
                    m_picture.pixelColor(i, j).value() > 80)
                    ++count;
        return count;
    }
    Q_INVOKABLE int brightPixels(int x, int y, int w, int h) const
    {
        int count = 0;
        for (int j = y; j < y + h && j < m_picture.height(); ++j)
            for (int i = x; i < x + w && i < m_picture.width(); ++i) {
                const QColor c = m_picture.pixelColor(i, j);
                if (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                    ++count;
            }
        return count;
    }
    Q_INVOKABLE void save(const QString& path) const { m_picture.save(path); }
    Q_INVOKABLE int windowCount() const { return int(QGuiApplication::allWindows().size()); }

    // The cards of a recap (its JSON) rendered; each written into folder
    // when one is given. The answer: [{name, width, height}] or {error}.
    Q_INVOKABLE QCoro::QmlTask renderRecap(const QString& json, const QString& title,
                                           const QString& folder)
    {
        return _renderRecap(qmlEngine(this), json, title, folder);
    }

    // The virtual clock for warming; stepped by advance().
    Q_INVOKABLE void useVirtualClock() { m_clock = std::make_unique<ScopedVirtualScheduler>(); }
    Q_INVOKABLE void advance(double ms)
    {
        if (m_clock)
            (*m_clock)->advance(qint64(ms));
    }
    Q_INVOKABLE QString shotsFolder() const { return qEnvironmentVariable("OMBLA_CARD_SHOTS"); }
    Q_INVOKABLE void reset()
    {
        m_clock.reset();
        m_warm.clear();
        if (m_lateArt) {
            QQmlEngine* engine = qmlEngine(this);
            engine->removeImageProvider(QStringLiteral("art"));
            engine->addImageProvider(QStringLiteral("art"), new ArtImageProvider);
            m_lateArt = nullptr;
        }
    }
    // The artwork views' pictures come only when lateArtComes() is called.
    Q_INVOKABLE void holdArt()
    {
        QQmlEngine* engine = qmlEngine(this);
        engine->removeImageProvider(QStringLiteral("art"));
        m_lateArt = new LateArtProvider;
        engine->addImageProvider(QStringLiteral("art"), m_lateArt);
    }
    Q_INVOKABLE void lateArtComes()
    {
        if (m_lateArt)
            m_lateArt->open();
    }
    // Warms source; the answer comes when precacheOffscreen completes.
    // With keep, the warmed picture is held until reset(), as the card
    // export holds its pictures until the last card is drawn.
    Q_INVOKABLE QCoro::QmlTask precache(const QUrl& source, bool keep = false)
    {
        return _precache(qmlEngine(this), source, keep ? &m_warm : nullptr);
    }

private:
    static QCoro::Task<QVariant> _render(QPointer<OffscreenTestHooks> self,
                                         QPointer<QQmlComponent> view, QVariantMap properties,
                                         double w, double h)
    {
        QImage picture;
        QByteArray png;
        try {
            picture = co_await keepsakes::renderOffscreenImage(view, properties, QSizeF(w, h));
            png = co_await keepsakes::renderOffscreenPng(view, properties, QSizeF(w, h));
        } catch (const std::exception& e) {
            co_return QVariantMap{{QStringLiteral("error"), QString::fromUtf8(e.what())}};
        }
        QImage decoded;
        decoded.loadFromData(png, "PNG");
        if (self)
            self->m_picture = picture;
        co_return QVariantMap{{QStringLiteral("width"), decoded.width()},
                              {QStringLiteral("height"), decoded.height()},
                              {QStringLiteral("png"), png.startsWith("\x89PNG")}};
    }
    static QCoro::Task<QVariant> _renderRecap(QQmlEngine* engine, QString json, QString title,
                                              QString folder)
    {
        const models::Recap recap = models::Recap::fromJson(Json::parse(json.toStdString()), 2027);
        const auto cards = recap::buildRecapCards(recap, {}, {}, std::nullopt, title);
        QList<recap::RecapPicture> pictures;
        try {
            pictures =
                co_await recap::renderRecapCards(engine, cards, recap::recapCardImages(recap, {}));
        } catch (const std::exception& e) {
            co_return QVariantMap{{QStringLiteral("error"), QString::fromUtf8(e.what())}};
        }
        QVariantList out;
        for (const auto& [name, png] : pictures) {
            QImage decoded;
            decoded.loadFromData(png, "PNG");
            if (!folder.isEmpty()) {
                QFile f(QDir(folder).filePath(name));
                if (f.open(QIODevice::WriteOnly))
                    f.write(png);
            }
            out << QVariantMap{{QStringLiteral("name"), name},
                               {QStringLiteral("width"), decoded.width()},
                               {QStringLiteral("height"), decoded.height()}};
        }
        co_return out;
    }
    static QCoro::Task<QVariant> _precache(QQmlEngine* engine, QUrl source,
                                           keepsakes::WarmImages* keep)
    {
        co_await keepsakes::precacheOffscreen(engine, source, keep);
        co_return true;
    }

    QImage m_picture;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    keepsakes::WarmImages m_warm;
    // Owned by the engine.
    LateArtProvider* m_lateArt = nullptr;
};

inline void registerOffscreenTestHooks()
{
    qmlRegisterSingletonType<OffscreenTestHooks>(
        "OmblaTest", 1, 0, "OffscreenTestHooks", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
            if (!engine->imageProvider(QStringLiteral("stall")))
                engine->addImageProvider(QStringLiteral("stall"), new StallProvider);
            return new OffscreenTestHooks;
        });
}

} // namespace ombla::test
