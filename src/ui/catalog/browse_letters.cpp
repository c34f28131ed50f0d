// The grid's letters while it is sorted by name: the index of where each
// letter begins, the current letter following the scroll, and the jump to a
// picked letter (load what is missing at once, move there, let the cards of
// the letter pop in).

#include "core/async.h"
#include "core/next_frame.h"
#include "ui/catalog/browse_controller.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <vector>

namespace ombla {

namespace {

// co_await _frameDrawn(): resumes once the window has drawn its next frame.
struct _FrameDrawn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        afterNextFrame([handle]() { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

// Has to match the size of the pages loaded, since ensureLoaded() works out page numbers from card
// indexes with it.
constexpr qint64 _kLetterPage = BrowseController::kPageSize;
constexpr qint64 _kPollMs = 30;
// How long a glide may still need to land after its time ran out.
constexpr int _kGlideSettleTicks = 30;
// With 30 ticks this adds about 480 ms of waiting to a glide at most.
constexpr qint64 _kGlideTickMs = 16;

} // namespace

void BrowseController::setView(QObject* view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

BrowseViewPort* BrowseController::port() const
{
    // Null when the view is gone or is not a BrowseViewPort, so callers check the result before
    // use.
    return qobject_cast<BrowseViewPort*>(m_view.data());
}

QStringList BrowseController::railLetters() const
{
    QStringList out;
    for (const auto& entry : m_letters)
        out.append(entry.letter);
    return out;
}

bool BrowseController::showRail() const
{
    return m_sort == QLatin1String("name") && m_letters.size() >= 2;
}

QVariant BrowseController::arrival() const
{
    if (!m_arrival)
        return {};
    return QVariantList{QVariant::fromValue(m_arrival->first),
                        QVariant::fromValue(m_arrival->second)};
}

void BrowseController::setLetters(QList<models::LetterIndex> letters)
{
    // A letter that begins at or past the known total has no card to jump to: with 120 titles an
    // entry at index 120 goes and one at 119 stays.
    if (m_total) {
        letters.removeIf(
            [total = *m_total](const models::LetterIndex& e) { return e.index >= total; });
    }
    const bool differ = letters != m_letters;
    m_letters = std::move(letters);
    // The current letter survives a new index that still holds it; otherwise the first letter
    // takes over, or none when the index is empty.
    const bool keep = m_letter && std::any_of(m_letters.begin(), m_letters.end(),
                                              [this](const models::LetterIndex& e) {
                                                  return e.letter == *m_letter;
                                              });
    if (!keep)
        setLetter(m_letters.isEmpty() ? std::nullopt
                                      : std::optional<QString>(m_letters.first().letter));
    if (differ)
        emit lettersChanged();
}

void BrowseController::setLetter(std::optional<QString> letter)
{
    if (letter == m_letter)
        return;
    m_letter = std::move(letter);
    emit letterChanged();
}

void BrowseController::setBubble(std::optional<QString> bubble)
{
    if (bubble == m_bubble)
        return;
    m_bubble = std::move(bubble);
    emit bubbleChanged();
}

void BrowseController::setArrival(std::optional<std::pair<qint64, qint64>> arrival)
{
    m_arrival = arrival;
    emit arrivalChanged();
}

void BrowseController::cancelJump()
{
    // A jump() that is still waiting compares this number after its waits and gives up when it has
    // moved on.
    ++m_jumpGeneration;
    m_jumping = false;
    m_landing.reset();
}

QCoro::Task<void> BrowseController::loadLetters()
{
    // With the filter on the letters come from the local cards.
    if (m_sort != QLatin1String("name") || m_downloaded)
        co_return;
    QPointer<BrowseController> self(this);
    const int g = m_generation;
    try {
        auto letters = co_await m_fetchLetters(m_genre, m_kind);
        // The object may be gone after the wait, so self is tested before any member is read. A
        // changed generation means the answer belongs to an older grid.
        if (!self || m_generation != g)
            co_return;
        setLetters(std::move(letters));
        co_await _FrameDrawn{};
        if (self)
            self->trackLetter();
    } catch (...) {
        // The rail keeps what it showed; after a reset that is nothing.
    }
}

void BrowseController::trackLetter()
{
    auto* v = port();
    // During a jump the picked letter stays lit instead of flickering through the letters the view
    // passes.
    if (m_jumping || m_letters.isEmpty() || !v || !v->hasScroll())
        return;
    const double offset = v->offset();
    if (m_landing) {
        // A landing near the end cannot bring its row to the reading line;
        // the picked letter stays lit until the user scrolls.
        if (std::abs(offset - m_landing->second) < 1) {
            setLetter(m_landing->first);
            return;
        }
        // The view moved a pixel or more from where the jump landed, so from here on the offset
        // decides the letter.
        m_landing.reset();
    }
    const auto grid = v->placement();
    if (!grid)
        return;
    // The row at the reading line, where a row counts once its top is within 0.35 of a row below
    // the line. Offset 1000, top 300 and row extent 280 give (1000 + 84 - 300 + 98) / 280 = 3.15,
    // so row 3.
    const double row = std::floor(
        (offset + kReadingLine - grid->top + kRowReach * grid->rowExtent) / grid->rowExtent);
    // Index of the last card in that row, so a letter that begins anywhere in the row is reached.
    // Row 3 of 5 columns gives 19; a negative row over the header counts as row 0.
    const qint64 last = (qint64(std::max(row, 0.0)) + 1) * grid->columns - 1;
    QString letter = m_letters.first().letter;
    // The last entry that fits wins, so the index has to be in ascending order.
    for (const auto& entry : m_letters) {
        if (entry.index <= last)
            letter = entry.letter;
    }
    setLetter(letter);
}

std::optional<double> BrowseController::targetFor(qint64 index) const
{
    auto* v = port();
    const auto grid = v ? v->placement() : std::nullopt;
    if (!grid)
        return std::nullopt;
    // Index 17 in 5 columns is row 3; with top 300 and row extent 280 the target is 300 + 840 - 84
    // = 1056. The first row goes to 0 instead, which keeps the header in view.
    const qint64 row = index / grid->columns;
    if (row == 0)
        return 0.0;
    return std::clamp(grid->top + double(row) * grid->rowExtent - kReadingLine, 0.0,
                      v->maxOffset());
}

void BrowseController::settle(bool big)
{
    QPointer<BrowseController> self(this);
    afterNextFrame([self, big]() {
        if (!self)
            return;
        // The new end is known only after the layout, hence the wait for a frame. An offset that
        // still lies within it is left alone.
        if (auto* v = self->port(); v && v->hasScroll()) {
            if (big || self->m_items.isEmpty())
                v->moveTo(0);
            else if (v->offset() > v->maxOffset())
                v->moveTo(v->maxOffset());
        }
        self->trackLetter();
    });
}

void BrowseController::hideBubbleLater(int j)
{
    m_bubbleTimer = Timer::singleShot(kBubbleMs, [this, j]() {
        // The timer of an earlier pick must not hide the bubble of a newer one.
        if (m_jumpGeneration == j)
            setBubble(std::nullopt);
    });
}

void BrowseController::jumpTo(const QString& letter)
{
    detach(jump(letter), QStringLiteral("browse"));
}

QCoro::Task<void> BrowseController::jump(QString letter)
{
    const auto found =
        std::find_if(m_letters.begin(), m_letters.end(),
                     [&](const models::LetterIndex& e) { return e.letter == letter; });
    if (found == m_letters.end())
        co_return;
    // A copy, because setLetters() may replace the list during the waits below and leave the
    // iterator dangling.
    const models::LetterIndex entry = *found;
    QPointer<BrowseController> self(this);
    const int j = ++m_jumpGeneration;
    m_jumping = true;
    m_landing.reset();
    setBubble(letter);
    setLetter(letter);

    // One page by default; with a layout, the rows that fill the view plus one. A view 800 high
    // with rows of 280 and 5 columns needs 5 * (3 + 1) = 20 cards.
    qint64 need = _kLetterPage;
    if (auto* v = port(); v && v->hasScroll()) {
        if (const auto grid = v->placement())
            need = grid->columns * (qint64(std::ceil(v->viewHeight() / grid->rowExtent)) + 1);
    }
    // The result is not used: whether the letter's card came is decided by its index below.
    co_await ensureLoaded(entry.index + need);
    if (!self || m_jumpGeneration != j)
        co_return;
    // The new cards have to be laid out first, or maxOffset() would still be the old end and cut
    // the target short.
    if (auto* v = port())
        v->relayout();
    co_await _FrameDrawn{};
    if (!self || m_jumpGeneration != j)
        co_return;

    auto* v = port();
    auto target = targetFor(entry.index);
    if (entry.index < m_items.size() && v && v->hasScroll() && target) {
        const double height = v->viewHeight();
        const double d = *target - v->offset();
        int ms = 0;
        // A far target is not glided to all the way: the view jumps to 0.4 of its height before it
        // and glides the rest. From 0 to 5000 in a view 800 high it moves to 4680, then glides
        // 320.
        if (std::abs(d) > 2 * height) {
            const double sign = d > 0 ? 1 : -1;
            v->moveTo(std::clamp(*target - 0.4 * height * sign, 0.0, v->maxOffset()));
            ms = kFarGlideMs;
        } else if (std::abs(d) >= 0.5) {
            // The time grows with the distance: 500 gives 40 + 180 = 220 ms, and 250 or less gives
            // the minimum of 200. Under half a pixel there is no glide.
            ms = int(std::lround(std::clamp(std::abs(d) * 0.08 + 180, 200.0, 340.0)));
        }
        if (ms > 0) {
            v->glide(*target, ms);
            co_await sleep(ms);
            // The animation runs on the frame clock and may end a tick or
            // two after the timer; a busy machine gets a bounded while more.
            for (int i = 0; i < _kGlideSettleTicks && self && port() && port()->gliding(); ++i)
                co_await sleep(_kGlideTickMs);
        }
        if (!self || m_jumpGeneration != j)
            co_return;
        v = port();
        // Anything further off means the glide was stopped on its way, for example by a drag, and
        // the jump does not count as landed.
        if (v && std::abs(v->offset() - *target) <= 0.5) {
            // The cards may have moved while the view glided.
            if (const auto again = targetFor(entry.index);
                again && std::abs(*again - *target) >= 0.5)
                v->moveTo(*again);
            // The offset actually reached is kept, not the target, because trackLetter() compares
            // it with later offsets.
            m_landing = std::make_pair(letter, v->offset());
            m_jumping = false;
            hideBubbleLater(j);
            if (const auto grid = v->placement()) {
                // The end is exclusive and spans at most two rows' worth of cards: index 17 with
                // 40 titles in 5 columns gives 17 to 27.
                const qint64 end =
                    std::min(entry.index + entry.count, entry.index + 2 * qint64(grid->columns));
                // Clearing it first gives the view a change to react to even when the same letter
                // is picked twice.
                setArrival(std::nullopt);
                setArrival(std::make_pair(entry.index, end));
            }
            co_return;
        }
    }
    // The letter's first card did not come, there is nowhere to go, or the
    // glide was interrupted: the scroll decides the letter again.
    if (m_jumpGeneration == j) {
        // Has to be cleared before trackLetter(), which does nothing while a jump runs.
        m_jumping = false;
        trackLetter();
        hideBubbleLater(j);
    }
}

QCoro::Task<bool> BrowseController::ensureLoaded(qint64 want)
{
    QPointer<BrowseController> self(this);
    const int g = m_generation;
    for (;;) {
        // Only one load runs at a time, so this waits for the other one and then looks again at
        // what is still missing.
        while (m_loading) {
            co_await sleep(_kPollMs);
            if (!self || m_generation != g)
                co_return false;
        }
        if (m_total)
            want = std::min(want, *m_total - 1);
        // Pages count from 1: index 59 lies on page 1, index 60 on page 2 and index 125 on page 3.
        const qint64 end = want / _kLetterPage + 1;
        // The page number is checked as well as the card count, since titles shown only once can
        // leave fewer cards than the pages held.
        if (want < m_items.size() || !m_hasMore || m_page >= end)
            co_return true;

        m_loading = true;
        emit changed();
        try {
            // Every missing page is asked before the first is awaited.
            std::vector<QCoro::Task<models::Paged<models::TitleCard>>> asked;
            for (qint64 p = m_page + 1; p <= end; ++p)
                asked.push_back(fetch(p));
            QList<models::Paged<models::TitleCard>> pages;
            // Awaited in page order, so the cards are appended in order whichever answer comes
            // first. If one page fails, none of them is added.
            for (auto& task : asked)
                pages.append(co_await std::move(task));
            // An overtaken load leaves m_loading alone, because the flag may by now belong to a
            // newer one.
            if (!self || m_generation != g)
                co_return false;
            // One changed page is enough to drop them all and refresh, as pages from different
            // states of the catalog would not line up.
            const bool moved = std::any_of(pages.begin(), pages.end(),
                                           [this](const auto& p) { return changedPage(p); });
            if (moved) {
                m_loading = false;
                detach(refreshAll(), QStringLiteral("browse"));
                co_return false;
            }
            for (const auto& page : pages)
                addAll(page.items);
            takePageEnd(pages.last());
            m_page = end;
            m_loading = false;
            emit changed();
            co_return true;
        } catch (...) {
            // The failure is not put in m_error; the caller only learns of it through false.
            if (self && m_generation == g) {
                m_loading = false;
                emit changed();
            }
            co_return false;
        }
    }
}

} // namespace ombla
