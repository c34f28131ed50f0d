#pragma once

#include "registry/registry.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// Whether this build is a beta build (the OMBLA_BETA_BUILD build option).
bool isBetaBuild();

// Whether this build is a beta build; fixed when the app is built.
extern const reg::ValueProvider<bool> betaBuildProvider;

// How many player screens are open. Each player screen calls opened() when
// it opens and closed() when it closes.
class PlayerOpenNotifier : public reg::StateHolder<int>
{
    Q_OBJECT
public:
    int build(reg::Ref&) override { return 0; }
    // Adds one; the count before.
    Q_INVOKABLE int opened();
    // Takes one away, never below zero; the new count.
    Q_INVOKABLE int closed();
};
extern const reg::StateProvider<PlayerOpenNotifier> playerOpenProvider;

// The ribbon shows on beta builds while no player is open.
bool showBetaRibbon(bool betaBuild, int openPlayers);

class BetaRibbonRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE bool show(bool betaBuild, int openPlayers) const
    {
        return showBetaRibbon(betaBuild, openPlayers);
    }
};

// The diagonal "BETA" band across the top-right corner of its box: a soft
// shadow one pixel lower, the band in the accent, the word centred on it.
class BetaRibbonPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
public:
    explicit BetaRibbonPainter(QQuickItem* parent = nullptr);

    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString& family);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& accent);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void fontFamilyChanged();
    void accentChanged();

private:
    QString m_fontFamily = QStringLiteral("Roboto");
    QColor m_accent = QColor::fromRgba(0xFFFFB53D);
};

} // namespace ombla
