#pragma once

// What the import sheet shows of an import: the status line, each row's
// badge and second line, and the footer's buttons. Pure functions of the
// import's state, so the sheet itself only lays them out.

#include "downloads/import_state.h"

#include <QColor>
#include <QString>
#include <QUrl>

namespace ombla {

QString wireName(ImportPhase phase);

// The sentence under the sheet's title for the import as it stands.
QString importStatusLine(const ImportState& state);

// "Import 3", or "Import" alone when nothing will import.
QString importButtonLabel(int toImport);

struct ImportBadge
{
    QString icon;
    QColor color;
    QString text;
    bool operator==(const ImportBadge&) const = default;
};
ImportBadge importBadge(const ImportRow& row);

// One row as its tile shows it.
struct ImportRowView
{
    Q_GADGET
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(bool spinning MEMBER spinning)
    Q_PROPERTY(bool working MEMBER working)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(bool linkShown MEMBER linkShown)
    Q_PROPERTY(bool link MEMBER link)
public:
    QString path;
    QString name;
    // The size, the match's label when there is one and the badge's text.
    QString detail;
    QString badge;
    QString icon;
    QColor color;
    // Still waiting for the server's answer.
    bool spinning = false;
    bool working = false;
    double progress = 0;
    // The "Link anyway" box: a pending guess that names a library file.
    bool linkShown = false;
    bool link = false;

    static ImportRowView of(const ImportRow& row);
    bool operator==(const ImportRowView&) const = default;
};

// The local files among dropped or picked addresses; anything else is
// left out.
QStringList localPathsOf(const QList<QUrl>& urls);

} // namespace ombla
