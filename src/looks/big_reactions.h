#pragma once

// Big reactions: full-screen moments that every participant of a session
// sees at the same server time. The controller schedules each one at its
// server stamp, drops repeats and late ones, and shows one at a time; the
// painter draws confetti, hearts, a spotlight, or a still picture when
// motion is to be reduced.

#include "api/models/chat_models.h"
#include "core/scheduler.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QPainter;

namespace ombla {

class OmblaApi;

class BigReactionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(int seq READ seq NOTIFY changed)
    Q_PROPERTY(QString kind READ kindWire NOTIFY changed)
    Q_PROPERTY(QString emoji READ emojiText NOTIFY changed)
    Q_PROPERTY(QString senderName READ senderName NOTIFY changed)
    Q_PROPERTY(QString senderAvatar READ senderAvatar NOTIFY changed)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY changed)
    Q_PROPERTY(int displayMs READ displayMs NOTIFY changed)
public:
    static constexpr qint64 kShowMs = 3400;
    static constexpr qint64 kCalmMs = 1800;
    static constexpr qint64 kLateMs = 2500;
    static constexpr int kKeys = 100;

    explicit BigReactionController(std::function<qint64()> now, QObject* parent = nullptr);
    ~BigReactionController() override;

    // Schedules a received or just-sent reaction at its server time.
    void add(const models::BigReaction& reaction);
    // Drops what waits and hides what shows; the seen keys stay.
    void clear();
    // Final: later adds are ignored.
    void dispose();

    const std::optional<models::BigReaction>& current() const { return m_current; }
    bool showing() const { return m_current.has_value(); }
    int seq() const { return m_seq; }
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool on);
    int displayMs() const { return int(m_reducedMotion ? kCalmMs : kShowMs); }
    int pending() const { return int(m_pending.size()); }
    // What is on screen, then what waits for its time.
    QList<models::BigReaction> taken() const;
    QString kindWire() const;
    QString emojiText() const;
    QString senderName() const;
    QString senderAvatar() const;

    // "<user id>|<kind>|<at_ms>"
    static QString keyOf(const models::BigReaction& reaction);

Q_SIGNALS:
    void changed();

private:
    void _show(const models::BigReaction& reaction);

    std::function<qint64()> m_now;
    std::optional<models::BigReaction> m_current;
    int m_seq = 0;
    bool m_reducedMotion = false;
    std::deque<QString> m_keyOrder;
    QSet<QString> m_keys;
    struct Pending
    {
        Timer timer;
        models::BigReaction reaction;
    };
    std::map<int, Pending> m_pending;
    int m_nextTimer = 0;
    Timer m_hide;
    bool m_disposed = false;
};

// Posts a big reaction and hands the server's answer to the controller, so
// the sender sees it at the same server time as everyone (the live copy is
// then a repeat). The toast text for a refusal, none otherwise.
QCoro::Task<std::optional<QString>> sendBigReaction(std::shared_ptr<OmblaApi> api,
                                                    QString sessionId,
                                                    models::BigReactionKind kind,
                                                    QPointer<BigReactionController> controller);

// ---- the drawings --------------------------------------------------------

// One piece of confetti as drawn at a progress.
struct ConfettiPiece
{
    int index = 0;
    bool shot = false;
    QPointF at;
    double startX = 0;
    double own = 0; // the piece's own progress h
    double angle = 0;
    double size = 0;
    double flip = 1;
    QColor color;
    bool dot = false;
};
// Every piece that is drawn at progress p (pieces not started are left
// out); each piece makes its full set of draws, started or not, so it keeps
// one path for the whole run.
std::vector<ConfettiPiece> confettiPieces(double width, double height, double p);

struct HeartPiece
{
    int index = 0;
    QPointF at;
    double own = 0; // g, up to 1.2
    double speed = 0;
    double angle = 0;
    double size = 0;
    QColor color;
};
std::vector<HeartPiece> heartPieces(double width, double height, double p);

struct SpotlightSpot
{
    QPointF centre;
    double radius = 0;
    double settle = 0;
};
SpotlightSpot spotlightSpot(double width, double height, double p);

// Paints one frame of a big reaction over the whole area.
void paintBigReaction(QPainter& painter, QSizeF size, models::BigReactionKind kind, double p,
                      bool calm);

// The drawing of a big reaction: set kind, progress and calm; it renders
// to a framebuffer object.
class BigReactionPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool calm READ calm WRITE setCalm NOTIFY calmChanged)
public:
    explicit BigReactionPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString kind() const;
    void setKind(const QString& kind);
    double progress() const { return m_progress; }
    void setProgress(double p);
    bool calm() const { return m_calm; }
    void setCalm(bool on);

Q_SIGNALS:
    void kindChanged();
    void progressChanged();
    void calmChanged();

private:
    models::BigReactionKind m_kind = models::BigReactionKind::confetti;
    double m_progress = 0;
    bool m_calm = false;
};

} // namespace ombla
