#include "core/json_file.h"

#include "core/atomic_file.h"
#include "core/scheduler.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include <qcoro/qcorofuture.h>

namespace ombla {

namespace {

std::filesystem::path _fsPath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

std::optional<Json> _decodeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return json::parse(file.readAll());
}

std::optional<Json> _readBackup(const QString& path)
{
    return _decodeFile(path + QStringLiteral(".tmp"));
}

void _makeParent(const std::filesystem::path& target)
{
    const auto parent = target.parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
}

// Writes the temporary and swaps it in. The target is never deleted first:
// when the replace fails the last good copy stays and the failure is thrown.
void _writeAndReplace(const std::filesystem::path& temp, const std::filesystem::path& target,
                      const QByteArray& bytes, bool flush)
{
    _makeParent(target);
    atomicfile::writeWhole(temp, std::string_view(bytes.constData(), bytes.size()), flush);
    atomicfile::replaceFile(temp, target, flush);
}

// Runs on a pool thread; failures travel back as a value because
// QtConcurrent would wrap a plain std::exception into QUnhandledException.
std::exception_ptr _writeOwnTemp(std::filesystem::path temp, std::filesystem::path target,
                                 std::shared_ptr<const Json> value)
{
    try {
        // Encoded here, off the event loop: a catalog page saved on every
        // answer would otherwise cost the screen that shows it.
        _writeAndReplace(temp, target, json::dump(*value), true);
        return nullptr;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return std::current_exception();
    }
}

// The decimal microseconds of the temporary's name. Two writes started in
// the same microsecond (or on a frozen test clock) still get names of
// their own.
qint64 _tempStamp()
{
    static std::atomic<qint64> last{0};
    const qint64 now = Scheduler::instance().wallUs();
    qint64 prev = last.load();
    qint64 next = 0;
    do {
        next = now > prev ? now : prev + 1;
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}

} // namespace

std::optional<Json> JsonFile::readSync(const QString& path)
{
    try {
        if (QFile::exists(path)) {
            if (auto value = _decodeFile(path))
                return value;
        }
        return _readBackup(path);
    } catch (...) {
        return std::nullopt;
    }
}

void JsonFile::writeSync(const QString& path, const Json& value, bool flush)
{
    const QByteArray bytes = json::dump(value);
    _writeAndReplace(_fsPath(path + QStringLiteral(".tmp")), _fsPath(path), bytes, flush);
}

void JsonFile::writeBytesSync(const QString& path, const QByteArray& bytes, bool flush)
{
    _writeAndReplace(_fsPath(path + QStringLiteral(".tmp")), _fsPath(path), bytes, flush);
}

QCoro::Task<void> JsonFile::write(QString path, Json value)
{
    return write(std::move(path), std::make_shared<const Json>(std::move(value)));
}

QCoro::Task<void> JsonFile::write(QString path, std::shared_ptr<const Json> value)
{
    const QString temp =
        path + QLatin1Char('.') + QString::number(_tempStamp()) + QStringLiteral(".tmp");
    QFuture<std::exception_ptr> job =
        QtConcurrent::run(_writeOwnTemp, _fsPath(temp), _fsPath(path), std::move(value));
    const std::exception_ptr failure = co_await job;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ombla
