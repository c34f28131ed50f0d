#pragma once

#include "core/diagnostics_bundle.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// A view's own save dialog as the picker of the app's save helper: while it
// lives, saveBytesToFile asks through it (`wanted`), and the view answers
// with the chosen file, or an empty address when the user cancelled. The
// picker installed before comes back when it goes, so a dialog opened over
// a page that saves too leaves the page's picker in place.
class SaveLocationAsk : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SaveLocationAsk(QObject* parent = nullptr);
    ~SaveLocationAsk() override;

    Q_INVOKABLE void answer(const QUrl& file);

Q_SIGNALS:
    void wanted(const QString& title, const QString& suggestedName);
    void answered(const QString& path);

private:
    static QCoro::Task<std::optional<QString>> _ask(QPointer<SaveLocationAsk> self, QString title,
                                                    QString name);
    diagnostics::SaveLocationPicker m_previous;
};

} // namespace ombla
