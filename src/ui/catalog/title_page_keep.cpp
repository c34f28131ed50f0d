#include "ui/catalog/title_page_keep.h"

#include "core/app_log.h"
#include "registry/registry_change.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QQuickWindow>

namespace ombla {

namespace {

const char* const kContext = "_titlePageContext";

} // namespace

TitlePageKeep::TitlePageKeep(QQmlEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine)
{
    // The kept body watches entries of the registry views bind to: it goes
    // with that registry, before the entries do, or their timers would run
    // on for a body nobody can see.
    reg::onRegistryChange(this, [this] {
        QQuickItem* body = m_body.data();
        if (!body)
            return;
        m_body.clear();
        delete qvariant_cast<QObject*>(body->property(kContext));
        delete body;
    });
}

TitlePageKeep::~TitlePageKeep()
{
    drop(m_body.data());
}

TitlePageKeep* TitlePageKeep::create(QQmlEngine* engine, QJSEngine*)
{
    return new TitlePageKeep(engine);
}

QQuickItem* TitlePageKeep::make(QQuickItem* parent, const QVariantMap& properties)
{
    if (!m_component)
        m_component = new QQmlComponent(m_engine, QUrl(QStringLiteral("qrc:/Ombla/TitleBody.qml")),
                                        QQmlComponent::PreferSynchronous, this);
    auto* context = new QQmlContext(m_engine->rootContext(), this);
    QObject* made = m_component->createWithInitialProperties(properties, context);
    auto* body = qobject_cast<QQuickItem*>(made);
    if (!body) {
        delete made;
        delete context;
        appLog().warn(QStringLiteral("title"),
                      QStringLiteral("title page body failed: %1").arg(m_component->errorString()));
        return nullptr;
    }
    body->setProperty(kContext, QVariant::fromValue(static_cast<QObject*>(context)));
    // The page owns it while it shows it; the page hands it back (or drops
    // it) before it goes.
    QQmlEngine::setObjectOwnership(body, QQmlEngine::CppOwnership);
    body->setParent(parent);
    body->setParentItem(parent);
    return body;
}

QQuickItem* TitlePageKeep::take(qint64 titleId)
{
    if (!m_body)
        return nullptr;
    if (titleId != m_titleId) {
        drop(m_body.data());
        m_body.clear();
        return nullptr;
    }
    QQuickItem* body = m_body.data();
    m_body.clear();
    return body;
}

void TitlePageKeep::keep(QQuickItem* body, qint64 titleId)
{
    if (!body || body == m_body)
        return;
    drop(m_body.data());
    // Parked in its window, in an empty item that clips it: taken out of
    // the window, or hidden, each of its hundreds of items would be told,
    // and its drawn nodes and textures made again when it comes back.
    // The clip also keeps pointer events from reaching it, and the
    // disabled item keeps the keyboard's tab chain out of it.
    QQuickWindow* window = body->window();
    if (window && (!m_park || m_park->window() != window)) {
        delete m_park.data();
        m_park = new QQuickItem(window->contentItem());
        m_park->setClip(true);
        m_park->setSize(QSizeF(0, 0));
        m_park->setZ(-1);
        m_park->setEnabled(false);
    }
    body->setParentItem(window ? m_park.data() : nullptr);
    body->setParent(this);
    m_body = body;
    m_titleId = titleId;
}

void TitlePageKeep::setDetail(QQuickItem* body, const QVariant& detail)
{
    if (!body)
        return;
    QVariant shown = body->property("detail");
    if (shown.metaType() == QMetaType::fromType<QJSValue>())
        shown = shown.value<QJSValue>().toVariant();
    if (shown == detail)
        return;
    body->setProperty("detail", detail);
}

void TitlePageKeep::drop(QQuickItem* body)
{
    if (!body)
        return;
    if (body == m_body)
        m_body.clear();
    delete qvariant_cast<QObject*>(body->property(kContext));
    body->setParentItem(nullptr);
    body->deleteLater();
}

} // namespace ombla
