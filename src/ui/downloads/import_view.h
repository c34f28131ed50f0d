#pragma once

#include "registry/gadget_list_model.h"
#include "services/import_controller.h"
#include "ui/downloads/import_sheet_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

// The import as the sheet and the drop target see it: the controller's
// state worded for the views, and its operations. Every call goes to the
// import of the registry that was current when the view was made.
class ImportView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* rows READ rows CONSTANT)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool move READ move NOTIFY changed)
    Q_PROPERTY(QString importLabel READ importLabel NOTIFY changed)
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY changed)
    Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY changed)
    // A drop adds to the import under way instead of opening the sheet.
    Q_PROPERTY(bool dropAdds READ dropAdds NOTIFY changed)
public:
    explicit ImportView(QObject* parent = nullptr);

    QObject* rows() { return &m_rows; }
    QString phase() const { return wireName(m_state.phase); }
    bool busy() const;
    QString statusLine() const { return importStatusLine(m_state); }
    QString error() const { return m_state.error.value_or(QString()); }
    QString summary() const { return m_state.summary(); }
    bool move() const { return m_state.move; }
    QString importLabel() const { return importButtonLabel(m_state.toImport()); }
    bool importEnabled() const { return !busy() && m_state.toImport() > 0; }
    bool closeEnabled() const { return m_state.phase != ImportPhase::importing; }
    bool dropAdds() const
    {
        return m_state.phase != ImportPhase::idle && m_state.phase != ImportPhase::done;
    }

    // The sheet opens: a finished import is left first, and the given
    // paths start a new scan without being waited for.
    Q_INVOKABLE void opening(const QStringList& paths);
    // The sheet closed: a finished import is left, so the next opening
    // starts empty.
    Q_INVOKABLE void closed();
    Q_INVOKABLE QCoro::QmlTask add(const QStringList& paths);
    // "Add files…" or "Add a folder…" through the registry's picker.
    Q_INVOKABLE QCoro::QmlTask pick(bool folder);
    Q_INVOKABLE QCoro::QmlTask importAll();
    Q_INVOKABLE void setLink(const QString& path, bool link);
    Q_INVOKABLE void setMove(bool move);
    Q_INVOKABLE QStringList localPaths(const QList<QUrl>& urls) const { return localPathsOf(urls); }

Q_SIGNALS:
    void changed();

private:
    void _take(const ImportState& state);

    reg::Registry* m_registry = nullptr;
    QPointer<ImportController> m_controller;
    reg::Subscription m_import;
    ImportState m_state;
    reg::GadgetListModel<ImportRowView> m_rows;
};

// How a page outside the drop target asks for the import sheet: the drop
// target, which hosts the sheet above every page, answers the request.
class ImportSheetOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void open(const QStringList& paths = {}) { Q_EMIT openWanted(paths); }

Q_SIGNALS:
    void openWanted(QStringList paths);
};

} // namespace ombla
