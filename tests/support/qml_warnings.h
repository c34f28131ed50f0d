#pragma once

#include <QString>
#include <QStringList>

class QMessageLogContext;
class QQmlEngine;

namespace ombla::test {

// Whether a message is a warning that one of the app's own QML files (a
// qrc:/ .qml or .js file) raised: a broken binding, anchor or type, a
// script error. Such a warning is a fault in the view, never noise.
bool isAppQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& text);
// The lines of a process's error output that are such warnings (only the
// text of a message is left there).
QStringList appQmlWarningLines(const QString& output);

// Collects, process-wide, every such warning from the moment it is
// installed. The previous message handler still gets every message, so the
// output reads as before.
class QmlWarnings
{
public:
    // Installs the collecting handler once; later calls do nothing.
    static void install();
    // Also collects what this engine reports: Qt Test's log takes every
    // message while a test function runs and hands none on, so a view test
    // hears its engine's warnings here. Outside a test function the message
    // handler has them as well, so a warning can be there twice.
    static void watch(QQmlEngine& engine);
    // The warnings collected since the last take, oldest first.
    static QStringList take();
    // How many were collected since the last take.
    static int count();
};

} // namespace ombla::test
