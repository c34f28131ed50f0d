#pragma once

// How the recap story's pieces move: the scale that sizes a slide to its
// window, the eased progress of a piece along a timeline, the counters'
// text, the floating emojis' layout and the month chart's peak. Pure
// functions, and a singleton that hands them to the views.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// The recap scale of a window: the smaller of width ÷ 1440 and height ÷ 900,
// held within 0.62 and 1.5.
double recapScale(double width, double height);

enum class StoryCurve { easeOutCubic, easeOutQuart, easeOutBack, elasticOut };
// The curve at t in [0, 1]: 0 at 0 and 1 at 1; ease-out back and elastic
// out pass 1 on the way.
double storyCurve(StoryCurve curve, double t);
// The eased progress of a piece that starts at `start` of the timeline and
// lasts `span` of it.
double recapT(double value, double start, double span, StoryCurve curve = StoryCurve::easeOutCubic);

// The counter's text at eased progress t: target × t rounded (halves away
// from zero) in the English grouped form.
QString countUpText(qint64 target, double t);

struct FloatingParticle
{
    QString emoji;
    // Horizontal place and size factor in [0, 1); the phase of its rise.
    double x = 0;
    double phase = 0;
    // In pixels, not scaled: 26 to 60.
    double size = 0;
    bool operator==(const FloatingParticle&) const = default;
};
// The particles of a list of emojis: the same list always lies the same
// way; fewer emojis than particles repeat in order. None for no emojis.
QList<FloatingParticle> floatingParticles(const QStringList& emojis, int count);

// The month the chart lights up: the first holding the largest count, or
// -1 when that count is 1 or less.
int monthPeak(const QList<qint64>& months);

class StoryMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit StoryMotion(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE double scale(double width, double height) const
    {
        return recapScale(width, height);
    }
    // curve: "cubic" (default), "quart", "back" or "elastic".
    Q_INVOKABLE double t(double value, double start, double span,
                         const QString& curve = QString()) const;
    Q_INVOKABLE QString count(qint64 target, double t) const { return countUpText(target, t); }
    // [{emoji, x, phase, size}]
    Q_INVOKABLE QVariantList particles(const QStringList& emojis, int count) const;
    Q_INVOKABLE int peak(const QVariantList& months) const;
};

} // namespace ombla
