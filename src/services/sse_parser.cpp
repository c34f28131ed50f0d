/*
 * Turns raw stream text into LiveEvent values, whatever way the text was cut into chunks. add()
 * joins a chunk to the unfinished line kept from before and hands complete lines to handleLine(),
 * which gathers the event name and data until a blank line makes dispatch() build the event.
 * Passing the size limit latches the overflow flag, which ends parsing for good.
 */
#include "services/sse_parser.h"

namespace ombla {

QString LiveEvent::toString() const
{
    return QStringLiteral("LiveEvent(") + type + QStringLiteral(", ") +
           QString::fromUtf8(json::dump(data)) + QLatin1Char(')');
}

// Counts without encoding: "é" is 2, "€" is 3, and a surrogate pair such as an emoji is 4 and
// takes two steps of i. A lone surrogate counts as 3.
qsizetype utf8Length(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            n += 4;
            ++i;
        } else {
            n += 3;
        }
    }
    return n;
}

std::vector<LiveEvent> SseParser::add(QStringView chunk)
{
    std::vector<LiveEvent> out;
    if (m_overflowed)
        return out;
    const qsizetype lastFeed = chunk.lastIndexOf(QLatin1Char('\n'));
    if (lastFeed < 0) {
        // Only the pending line grows; count it without copying the whole buffer.
        m_bufferBytes += utf8Length(chunk);
        if (m_bufferBytes > kMaxBytes) {
            m_overflowed = true;
            m_buffer.clear();
            return out;
        }
        m_buffer += chunk;
        return out;
    }
    QString text = m_buffer;
    text += chunk.left(lastFeed + 1);
    m_buffer = chunk.mid(lastFeed + 1).toString();
    // Counted afresh from the kept tail, since the bytes up to the last line feed no longer wait.
    m_bufferBytes = utf8Length(m_buffer);
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        if (feed < 0)
            break;
        QStringView line = QStringView(text).mid(start, feed - start);
        start = feed + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (utf8Length(line) > kMaxBytes) {
            m_overflowed = true;
            break;
        }
        handleLine(line, out);
        if (m_overflowed)
            break;
    }
    if (!m_overflowed && m_bufferBytes > kMaxBytes)
        m_overflowed = true;
    // Events completed before the limit was passed stay in out and are still returned.
    if (m_overflowed) {
        m_buffer.clear();
        m_dataLines.clear();
        m_eventName.clear();
    }
    return out;
}

void SseParser::handleLine(QStringView line, std::vector<LiveEvent>& out)
{
    if (line.isEmpty()) {
        dispatch(out);
        return;
    }
    if (line.startsWith(QLatin1Char(':')))
        return;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const QStringView field = colon < 0 ? line : line.left(colon);
    QStringView value = colon < 0 ? QStringView() : line.mid(colon + 1);
    // At most one space after the colon is dropped, so further leading spaces belong to the value.
    if (value.startsWith(QLatin1Char(' ')))
        value = value.mid(1);
    if (field == QLatin1String("event")) {
        m_eventName = value.toString();
    } else if (field == QLatin1String("data")) {
        // The added 1 is the line feed that dispatch() joins with: "ab" and then "cd" give 2 + 3 =
        // 5, the length of the joined text.
        m_dataBytes += utf8Length(value) + (m_dataLines.isEmpty() ? 0 : 1);
        if (m_dataBytes > kMaxBytes) {
            m_overflowed = true;
            return;
        }
        m_dataLines << value.toString();
    }
    // Every other field (id, retry, anything unknown) carries nothing we use.
}

void SseParser::dispatch(std::vector<LiveEvent>& out)
{
    // A frame without data yields no event, and its name must not carry over to the next frame.
    if (m_dataLines.isEmpty()) {
        m_eventName.clear();
        return;
    }
    const QString text = m_dataLines.join(QLatin1Char('\n'));
    const QString name = m_eventName;
    m_eventName.clear();
    m_dataLines.clear();
    m_dataBytes = 0;

    LiveEvent event;
    event.type = name.isEmpty() ? QStringLiteral("message") : name;
    if (auto decoded = json::parse(text.toUtf8())) {
        if (decoded->is_object()) {
            event.data = std::move(*decoded);
        } else {
            event.data = Json::object();
            event.data["value"] = std::move(*decoded);
        }
    } else {
        event.data = Json::object();
        event.data["raw"] = json::str(text);
    }
    out.push_back(std::move(event));
}

} // namespace ombla
