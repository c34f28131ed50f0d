#pragma once

#include "api/models/request_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// What a request's buttons do, each giving the snack bar's sentence:
// cancelling a request (after the view's confirmation) and downloading a
// ready request's title to this computer.
struct CommandOutcome
{
    bool done = false;
    QString message;
};
QCoro::Task<CommandOutcome> cancelRequest(reg::Registry* registry, models::MediaRequest request);
QCoro::Task<CommandOutcome> downloadRequest(reg::Registry* registry, models::MediaRequest request);

class RequestCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // Both resolve to {done, message}.
    Q_INVOKABLE QCoro::QmlTask cancel(const QVariant& request);
    Q_INVOKABLE QCoro::QmlTask download(const QVariant& request);
};

} // namespace ombla
