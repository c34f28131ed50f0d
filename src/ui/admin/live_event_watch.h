#pragma once

#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// A view's ear on the live channel: arrived(type, data) for each event of
// one of `types`, for as long as the view lives. A new channel (another
// account) is followed.
class LiveEventWatch : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QStringList types MEMBER m_types NOTIFY typesChanged)
public:
    using QObject::QObject;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void typesChanged();
    void arrived(const QString& type, const QVariant& data);

private:
    void onEvent(const LiveEvent& event);

    QStringList m_types;
    reg::Subscription m_channel;
    Broadcast<LiveEvent>::Subscription m_events;
};

} // namespace ombla
