#pragma once

// The numbers the reaction views draw from, kept here so that each rule
// has one copy that tests check: a floating bubble's frame, the tray's
// staggered entrance.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// How far emoji i of n has grown at entrance progress c (0..1): each
// pops in with an overshoot during its own stretch, left to right.
double trayEmojiGrowth(int i, int n, double c);
// The pill's opacity and the big buttons' opacity at entrance progress c.
double trayPillOpacity(double c);
double trayBigOpacity(double c);

class ReactionViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ReactionViews(QObject* parent = nullptr) : QObject(parent) {}

    // bottom, right, opacity, tilt (degrees), scale of a bubble with this
    // seed at flight time t in a layer of this height.
    Q_INVOKABLE QVariantMap floatFrame(double seed, double t, double height) const;
    Q_INVOKABLE double trayGrowth(int i, int n, double c) const { return trayEmojiGrowth(i, n, c); }
    Q_INVOKABLE double trayOpacity(double c) const { return trayPillOpacity(c); }
    Q_INVOKABLE double trayBigButtons(double c) const { return trayBigOpacity(c); }
    // The platform's wish for still effects, from the app's one source.
    Q_INVOKABLE bool reduceMotion() const;
    // A big reaction's fade: in over the first 8 %, out over the last 18 %.
    Q_INVOKABLE double bigEnvelope(double v) const;
    // The soundboard panel's sections for the packs catalogue and the
    // soundboard preferences (the two entries' values).
    Q_INVOKABLE QVariantList soundSections(const QVariant& catalog, const QVariant& prefs) const;
    // [{mode, label}] in the settings' order.
    Q_INVOKABLE QVariantList soundModes() const;
};

} // namespace ombla
