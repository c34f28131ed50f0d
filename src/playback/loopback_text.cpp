/*
 * Removes loopback web addresses from text, each up to the next whitespace, quote or angle
 * bracket.
 */
#include "playback/loopback_text.h"

#include <QRegularExpression>

namespace ombla {

QString cutLoopbackAddresses(const QString& text)
{
    static const QRegularExpression address(
        QStringLiteral(R"(https?://(?:127\.0\.0\.1|localhost|\[::1\])(?::\d+)?[^\s'"<>]*)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1String("://")))
        return text;
    QString out = text;
    out.replace(address, QString());
    // Closes the gaps left behind, collapsing other whitespace too.
    return out.simplified();
}

} // namespace ombla
