#include "ui/catalog/title_page_keep.h"

#include "registry/registry_generation.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace ombla {

TitlePageKeep::TitlePageKeep(QQmlEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine)
{
}

TitlePageKeep* TitlePageKeep::create(QQmlEngine* engine, QJSEngine*)
{
    return new TitlePageKeep(engine);
}

QQmlComponent* TitlePageKeep::component()
{
    if (!m_component) {
        m_component = new QQmlComponent(m_engine, QUrl(QStringLiteral("qrc:/Ombla/TitleBody.qml")),
                                        QQmlComponent::PreferSynchronous, this);
        QQmlEngine::setObjectOwnership(m_component, QQmlEngine::CppOwnership);
    }
    return m_component;
}

QQuickItem* TitlePageKeep::take(qint64 titleId)
{
    if (!m_body)
        return nullptr;
    if (m_registry != reg::registryGeneration() || titleId != m_titleId) {
        m_body->deleteLater();
        m_body.clear();
        return nullptr;
    }
    QQuickItem* body = m_body.data();
    m_body.clear();
    body->setParent(nullptr);
    QQmlEngine::setObjectOwnership(body, QQmlEngine::JavaScriptOwnership);
    return body;
}

void TitlePageKeep::keep(QQuickItem* body, qint64 titleId)
{
    if (!body || body == m_body)
        return;
    if (m_body)
        m_body->deleteLater();
    QQmlEngine::setObjectOwnership(body, QQmlEngine::CppOwnership);
    // Parked in its window, in an empty item that clips it: taken out of
    // the window, or hidden, each of its hundreds of items would be told,
    // and its drawn nodes and textures made again when it comes back.
    // The clip also keeps pointer events from reaching it.
    QQuickWindow* window = body->window();
    if (window && (!m_park || m_park->window() != window)) {
        delete m_park.data();
        m_park = new QQuickItem(window->contentItem());
        m_park->setClip(true);
        m_park->setSize(QSizeF(0, 0));
        m_park->setZ(-1);
    }
    body->setParentItem(window ? m_park.data() : nullptr);
    body->setParent(this);
    m_body = body;
    m_titleId = titleId;
    m_registry = reg::registryGeneration();
}

} // namespace ombla
