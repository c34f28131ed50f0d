#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace ombla {

// One server push: the frame's event name and its data as a JSON object.
struct LiveEvent
{
    // "message" when the frame named none.
    QString type;
    // The decoded object; any other JSON value as {"value": v}; text that is
    // no JSON as {"raw": text}.
    Json data = Json::object();

    // "LiveEvent(<type>, <data>)"
    QString toString() const;
    bool operator==(const LiveEvent&) const = default;
};

// Cuts the text of one server-sent event connection into events. Lines end
// at a line feed (an optional carriage return before it is dropped); a
// blank line completes a frame.
class SseParser
{
public:
    // A line, or the data of one frame, longer than this (in UTF-8 bytes)
    // is not a frame this app can use, and holding it would let one broken
    // answer grow without bound: the parser stops and reports overflowed().
    static constexpr qsizetype kMaxBytes = 1 << 20;

    // The events completed by this chunk, in order (often none). Text after
    // the last line feed waits for the next chunk.
    std::vector<LiveEvent> add(QStringView chunk);

    // Set once a line or a frame's data passed kMaxBytes; from then on add()
    // ignores its input and the connection should be ended.
    bool overflowed() const { return m_overflowed; }

private:
    void handleLine(QStringView line, std::vector<LiveEvent>& out);
    void dispatch(std::vector<LiveEvent>& out);

    QString m_buffer;
    qsizetype m_bufferBytes = 0;
    QString m_eventName;
    QStringList m_dataLines;
    qsizetype m_dataBytes = 0;
    bool m_overflowed = false;
};

// The length of text once encoded as UTF-8.
qsizetype utf8Length(QStringView text);

} // namespace ombla
