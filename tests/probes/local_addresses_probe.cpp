// Prints the addresses the local box badge would list, one a line, so a
// test can run it inside a network namespace it made.
#include "travel/local_box.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& a : ombla::localAddresses())
        std::printf("%s\n", qPrintable(a));
    return 0;
}
