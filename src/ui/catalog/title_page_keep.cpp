#include "ui/catalog/title_page_keep.h"

#include "registry/registry_generation.h"

#include <QQmlEngine>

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
    body->setVisible(true);
    return body;
}

void TitlePageKeep::keep(QQuickItem* body, qint64 titleId)
{
    if (!body || body == m_body)
        return;
    if (m_body)
        m_body->deleteLater();
    QQmlEngine::setObjectOwnership(body, QQmlEngine::CppOwnership);
    body->setParentItem(nullptr);
    body->setParent(this);
    body->setVisible(false);
    m_body = body;
    m_titleId = titleId;
    m_registry = reg::registryGeneration();
}

} // namespace ombla
