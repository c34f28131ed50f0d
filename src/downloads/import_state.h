#pragma once

#include "api/models/import_models.h"
#include "downloads/import_scan.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace ombla {

// Where one import stands, in the order it goes through.
enum class ImportPhase { idle, scanning, matching, review, importing, done };
// What the server said about one file.
enum class ImportKind { exact, guess, none };
enum class ImportRowStatus { pending, working, imported, linked, already, skipped, failed };

// One scanned file of an import. Immutable: changed through copyWith, which
// can set a field but never set it back to nothing.
struct ImportRow
{
    QString path;
    qint64 size = 0;
    std::optional<Fingerprint> fingerprint;
    std::optional<ImportKind> kind;
    std::optional<models::MatchResult> match;
    bool link = false;
    ImportRowStatus status = ImportRowStatus::pending;
    double progress = 0;
    std::optional<QString> message;

    struct Change
    {
        std::optional<Fingerprint> fingerprint;
        std::optional<ImportKind> kind;
        std::optional<bool> link;
        std::optional<models::MatchResult> match;
        std::optional<QString> message;
        std::optional<double> progress;
        std::optional<ImportRowStatus> status;
    };
    ImportRow copyWith(const Change& change) const;

    QString name() const;
    // The library file it would become: the exact match's, or the guess's
    // when the server named one.
    std::optional<qint64> mediaFileId() const;
    bool willImport() const;
    // "Title (2020)", "Show · S01E02", or nothing without a title.
    std::optional<QString> matchLabel() const;

    bool operator==(const ImportRow&) const = default;
};

struct ImportState
{
    ImportPhase phase = ImportPhase::idle;
    QList<ImportRow> rows;
    bool move = true;
    int fingerprinted = 0;
    std::optional<QString> error;

    struct Change
    {
        std::optional<ImportPhase> phase;
        std::optional<QList<ImportRow>> rows;
        std::optional<bool> move;
        std::optional<int> fingerprinted;
        std::optional<QString> error;
        bool clearError = false;
    };
    ImportState copyWith(const Change& change) const;

    int toImport() const;
    int imported() const;
    int linked() const;
    int skipped() const;
    int failed() const;
    // "Imported 1 · Skipped 2": the imported part always, the others when
    // above 0.
    QString summary() const;

    bool operator==(const ImportState&) const = default;
};

} // namespace ombla
