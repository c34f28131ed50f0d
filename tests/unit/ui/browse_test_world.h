#pragma once

// A scripted catalog for the film and series grid on the virtual clock:
// pages with delays and failures, a letter index, and every request logged.
#include "api/api_exception.h"
#include "core/scheduler.h"
#include "ui/catalog/browse_controller.h"

#include <QSignalSpy>

#include <map>
#include <set>
#include <vector>

namespace ombla::browse_test {

// A catalog of total titles, id = position + 1; a shift moves every page
// after the first back by that many, as when a title is added meanwhile.
struct FakeCatalog
{
    qint64 total = 200;
    qint64 shift = 0;
    models::PageSource source = models::PageSource::server;
    std::map<qint64, qint64> delayMs; // per page; 10 otherwise
    std::set<qint64> failing;
    struct Asked
    {
        TitlesQuery query;
        qint64 atMs;
    };
    std::vector<Asked> asked;
    // The letter index the server gives, and how often it was asked.
    QList<models::LetterIndex> letters;
    int lettersAsked = 0;
    // The Downloaded filter's inputs: the remembered choice (off unless a
    // test says otherwise, so paging tests see the server's pages), the
    // offline snapshot, the completed downloads, and every stored choice.
    std::optional<bool> remembered = false;
    std::map<QString, std::optional<bool>> rememberedFor; // by kind, before `remembered`
    std::optional<QList<models::TitleCard>> snapshot;
    std::vector<DownloadJob> completed;
    std::vector<std::pair<QString, bool>> stored;
    int snapshotsRead = 0;
};

inline QCoro::Task<std::optional<QList<models::TitleCard>>> fakeSnapshot(FakeCatalog* world)
{
    ++world->snapshotsRead;
    co_await sleep(5);
    co_return world->snapshot;
}

inline QCoro::Task<QList<models::LetterIndex>> fakeLetters(FakeCatalog* world)
{
    ++world->lettersAsked;
    co_await sleep(10);
    co_return world->letters;
}

// The scrolling view of a grid: rows of `columns` cards under a header,
// the content as tall as the cards the controller holds. A glide lands at
// once unless `interrupted` moves it elsewhere.
class FakeView : public BrowseViewPort
{
public:
    explicit FakeView(const BrowseController* grid) : m_grid(grid) {}
    int columns = 6;
    double rowExtent = 371;
    double top = 200;
    double height = 900;
    double at = 0;
    std::optional<double> interrupted;
    struct Glide
    {
        double from, to;
        int ms;
    };
    std::vector<Glide> glides;
    std::vector<double> moves;
    int relayouts = 0;

    bool hasScroll() const override { return true; }
    double offset() const override { return at; }
    double maxOffset() const override
    {
        const qint64 rows = (m_grid->cards().size() + columns - 1) / columns;
        return std::max(0.0, top + double(rows) * rowExtent + 60 - height);
    }
    double viewHeight() const override { return height; }
    std::optional<GridPlacement> placement() const override
    {
        if (m_grid->cards().isEmpty())
            return std::nullopt;
        return GridPlacement{columns, top, rowExtent};
    }
    void moveTo(double offset) override
    {
        moves.push_back(offset);
        at = offset;
    }
    void glide(double target, int ms) override
    {
        glides.push_back({at, target, ms});
        at = interrupted.value_or(target);
    }
    bool gliding() const override { return false; }
    void relayout() override { ++relayouts; }

private:
    const BrowseController* m_grid;
};

inline models::LetterIndex letterAt(const char* letter, qint64 index, qint64 count)
{
    models::LetterIndex e;
    e.letter = QString::fromLatin1(letter);
    e.index = index;
    e.count = count;
    return e;
}

inline QCoro::Task<models::Paged<models::TitleCard>> fakePage(FakeCatalog* world, TitlesQuery query)
{
    world->asked.push_back({query, Scheduler::instance().monotonicMs()});
    const auto delay = world->delayMs.count(query.page) ? world->delayMs[query.page] : 10;
    co_await sleep(delay);
    if (world->failing.count(query.page))
        throw ApiException(503, QStringLiteral("down"), QStringLiteral("down"));
    models::Paged<models::TitleCard> out;
    out.page = query.page;
    out.pageSize = query.pageSize;
    out.total = world->total;
    out.source = world->source;
    qint64 first = (query.page - 1) * query.pageSize - (query.page > 1 ? world->shift : 0);
    for (qint64 i = first; i < std::min(first + query.pageSize, world->total); ++i) {
        models::TitleCard card;
        card.id = i + 1;
        card.name = QStringLiteral("Title %1").arg(i + 1);
        out.items.append(card);
    }
    co_return out;
}

struct BrowseRig
{
    ScopedVirtualScheduler clock;
    FakeCatalog world;
    BrowseController grid;
    BrowseRig()
    {
        grid.setFetch([w = &world](TitlesQuery q) { return fakePage(w, std::move(q)); });
        grid.setFetchLetters(
            [w = &world](std::optional<QString>, QString) { return fakeLetters(w); });
        BrowseController::DownloadedInputs inputs;
        inputs.remembered = [w = &world](QString kind) {
            const auto it = w->rememberedFor.find(kind);
            return it != w->rememberedFor.end() ? it->second : w->remembered;
        };
        inputs.remember = [w = &world](QString kind, bool on) { w->stored.emplace_back(kind, on); };
        inputs.snapshot = [w = &world]() { return fakeSnapshot(w); };
        inputs.completed = [w = &world]() { return w->completed; };
        grid.setDownloadedInputs(std::move(inputs));
    }
    // Work still waiting on the clock runs to its end before the clock goes,
    // so no coroutine is left suspended.
    ~BrowseRig() { clock->advance(60'000); }
    std::vector<qint64> pagesAsked() const
    {
        std::vector<qint64> out;
        for (const auto& a : world.asked)
            out.push_back(a.query.page);
        return out;
    }
};

} // namespace ombla::browse_test
