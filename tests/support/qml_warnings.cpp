/*
 * Gathers Qt warnings and criticals that point at a qrc:/ .qml or .js file into one process-wide
 * list. Two paths feed it, the message handler and the warnings signal of a watched engine, and
 * both append under the same mutex. Taking the list empties it, while counting leaves it as it is.
 */
#include "support/qml_warnings.h"

#include <QMutex>
#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>
#include <QtGlobal>

namespace ombla::test {

namespace {

// A location in one of the app's QML or script files, as Qt prints it:
// "qrc:/Ombla/TopNav.qml:39:9: ..." or inside the text.
const QRegularExpression& qrcSource()
{
    // The word boundary keeps longer extensions out: "qrc:/a.js:3" matches, "qrc:/a.json" does
    // not.
    static const QRegularExpression re(QStringLiteral(R"(qrc:/[^\s:]*\.(qml|js)\b)"));
    return re;
}

struct Collector
{
    QMutex mutex;
    QStringList warnings;
    QtMessageHandler previous = nullptr;
};

Collector& collector()
{
    static Collector c;
    return c;
}

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Collector& c = collector();
    if (isAppQmlWarning(type, context, text)) {
        // The lock ends with this block, before the previous handler runs, so a handler that logs
        // in turn can re-enter here without deadlock.
        QMutexLocker lock(&c.mutex);
        c.warnings.push_back(text);
    }
    if (c.previous)
        c.previous(type, context, text);
}

} // namespace

bool isAppQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    // The context's file may be null; the text is then the only place to find a location.
    if (context.file && qrcSource().match(QString::fromUtf8(context.file)).hasMatch())
        return true;
    return qrcSource().match(text).hasMatch();
}

QStringList appQmlWarningLines(const QString& output)
{
    QStringList out;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (qrcSource().match(line).hasMatch())
            out.push_back(line);
    }
    return out;
}

void QmlWarnings::install()
{
    // A second installation would get collect back as the previous handler, and each message would
    // then recurse without end.
    static const bool installed = [] {
        collector().previous = qInstallMessageHandler(collect);
        return true;
    }();
    (void)installed;
}

void QmlWarnings::watch(QQmlEngine& engine)
{
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& errors) {
        Collector& c = collector();
        for (const QQmlError& e : errors) {
            const QString text = e.toString();
            const bool warning =
                e.messageType() == QtWarningMsg || e.messageType() == QtCriticalMsg;
            if (warning && (qrcSource().match(e.url().toString()).hasMatch() ||
                            qrcSource().match(text).hasMatch())) {
                QMutexLocker lock(&c.mutex);
                c.warnings.push_back(text);
            }
        }
    });
}

QStringList QmlWarnings::take()
{
    Collector& c = collector();
    QMutexLocker lock(&c.mutex);
    // Swapping under the lock puts a concurrent warning either in this result or in the next,
    // never in both.
    return std::exchange(c.warnings, {});
}

int QmlWarnings::count()
{
    Collector& c = collector();
    QMutexLocker lock(&c.mutex);
    return int(c.warnings.size());
}

} // namespace ombla::test
