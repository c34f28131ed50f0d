/*
 * Turns star values into what the picker and the chips draw, and links one title's ratings to QML.
 * A new title id drops the old subscription and view, then listens to the new title's entry. Each
 * notification reads that entry again and emits changed(). Saving runs as a detached coroutine
 * that reports through saved().
 */
#include "ui/catalog/rating_rules.h"

#include "core/async.h"
#include "services/ratings_entry.h"

#include <QPointer>
#include <QVariantMap>

#include <cmath>

namespace ombla {

double titleStarAt(double x, double size)
{
    if (size <= 0)
        return 0.5;
    // The quotient counts half stars and ceil takes the next one up: at size 20, x 30 gives 3
    // halves, so 1.5 stars, while x 31 gives 3.1, so 4 halves or 2 stars.
    return models::halfStars(std::ceil(x / size * 2) / 2);
}

QStringList starKinds(double value)
{
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << (value >= i         ? QStringLiteral("full")
                : value >= i - 0.5 ? QStringLiteral("half")
                                   : QStringLiteral("empty"));
    return out;
}

QString starsText(double value)
{
    return QString::number(value, 'f', 1);
}

QString chipStarsText(double value)
{
    QString out = starsText(value);
    if (out.endsWith(QStringLiteral(".0")))
        out.chop(2);
    return out;
}

QList<RatingChip> revealedChips(const models::RatingsView& view)
{
    if (!view.revealed || !view.mine)
        return {};
    QList<RatingChip> out{{QStringLiteral("You"), view.mine->stars}};
    for (const models::OtherRating& o : view.others) {
        if (o.rating)
            out.append({o.user.name(), o.rating->stars});
    }
    return out;
}

TitleRatingsState::TitleRatingsState(QObject* parent) : QObject(parent) {}

TitleRatingsState::~TitleRatingsState() = default;

void TitleRatingsState::setTitleId(qint64 id)
{
    if (id == m_titleId)
        return;
    m_titleId = id;
    // The old subscription and view go before the new listener starts, so the previous title's
    // ratings cannot show under the new id while its own are still to come.
    m_sub = {};
    m_view.reset();
    if (auto* r = reg::Registry::current(); r && id > 0)
        m_sub = r->listen(ratingsProvider(id), [this](const auto&, const auto&) { _refresh(); });
    Q_EMIT titleIdChanged();
    _refresh();
}

void TitleRatingsState::_refresh()
{
    auto* r = reg::Registry::current();
    if (r && m_titleId > 0) {
        const auto got = r->read(ratingsProvider(m_titleId));
        // An entry without a value leaves the last view in place, so ratings already shown stay.
        if (got.value)
            m_view = got.value;
    }
    Q_EMIT changed();
}

QVariant TitleRatingsState::mine() const
{
    return m_view && m_view->mine ? QVariant::fromValue(*m_view->mine) : QVariant();
}

QVariantList TitleRatingsState::others() const
{
    QVariantList out;
    if (m_view) {
        for (const models::OtherRating& o : m_view->others)
            out.append(QVariant::fromValue(o));
    }
    return out;
}

QVariantList TitleRatingsState::chips() const
{
    QVariantList out;
    if (!m_view)
        return out;
    for (const RatingChip& c : revealedChips(*m_view))
        out.append(QVariantMap{{QStringLiteral("name"), c.name},
                               {QStringLiteral("stars"), chipStarsText(c.stars)}});
    return out;
}

namespace {
// The QPointer covers a view destroyed during the await, and the note comes by value so that it
// lives in the coroutine's frame.
QCoro::Task<void> _save(QPointer<TitleRatingsState> self, RatingsNotifier* holder, QString note,
                        double stars)
{
    auto saving = holder->rate(std::move(note), stars);
    const std::optional<QString> error = co_await std::move(saving);
    if (self)
        Q_EMIT self->saved(error.value_or(QString()));
}
} // namespace

void TitleRatingsState::save(const QString& note, double stars)
{
    auto* r = reg::Registry::current();
    // Returning here emits no saved(), so a caller must not wait for an answer to zero stars.
    if (!r || m_titleId <= 0 || stars <= 0)
        return;
    r->read(ratingsProvider(m_titleId));
    auto node = r->node(ratingsProvider(m_titleId));
    detach(_save(QPointer<TitleRatingsState>(this), &node->holder(), note, stars),
           QStringLiteral("ratings"));
}

} // namespace ombla

#include "moc_rating_rules.cpp"
