#pragma once

// The choices of the settings' Looks section as the views show them: each
// theme with its miniature's colours, each accent with its dot's colours and
// each app icon with its preview picture, in the look model's order.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ombla {

class LooksChoices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // [{name, label, background, bar, lowerBar}]
    Q_INVOKABLE QVariantList themes() const;
    // [{name, label, color1, color3, color5}]
    Q_INVOKABLE QVariantList accents() const;
    // [{name, label, picture, inset}]: the classic icon sits 6.3 in.
    Q_INVOKABLE QVariantList icons() const;
};

} // namespace ombla
