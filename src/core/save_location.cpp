/*
 * Turns the save helper's callback into a signal round trip: the picker installed here emits
 * `wanted` and suspends until `answered` brings a path, where an empty one means cancelled.
 */
#include "core/save_location.h"

#include <qcoro/qcorosignal.h>

namespace ombla {

SaveLocationAsk::SaveLocationAsk(QObject* parent)
    : QObject(parent), m_previous(diagnostics::saveLocationPicker())
{
    QPointer<SaveLocationAsk> self(this);
    diagnostics::setSaveLocationPicker([self](QString title, QString name) {
        return _ask(self, std::move(title), std::move(name));
    });
}

SaveLocationAsk::~SaveLocationAsk()
{
    diagnostics::setSaveLocationPicker(std::move(m_previous));
    // A question still open ends as a cancel.
    Q_EMIT answered(QString());
}

void SaveLocationAsk::answer(const QUrl& file)
{
    // A remote address has no local path, so it ends as a cancel.
    Q_EMIT answered(file.isLocalFile() ? file.toLocalFile() : QString());
}

QCoro::Task<std::optional<QString>> SaveLocationAsk::_ask(QPointer<SaveLocationAsk> self,
                                                          QString title, QString name)
{
    if (!self)
        co_return std::nullopt;
    // Listening starts before `wanted` goes out, so an answer given inside the view's handler is
    // still caught.
    auto answer = qCoro(self.data(), &SaveLocationAsk::answered);
    Q_EMIT self->wanted(title, name);
    const QString path = co_await std::move(answer);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace ombla

#include "moc_save_location.cpp"
