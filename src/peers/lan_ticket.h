#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace ombla {

// What a valid ticket grants: one device may play one file until `exp`.
struct LanTicket
{
    qint64 d = 0;
    qint64 f = 0;
    // Seconds since the Unix epoch; the ticket is valid strictly before it.
    qint64 exp = 0;

    bool operator==(const LanTicket&) const = default;

    // The ticket text is "<payload>.<signature>": the payload base64url of a
    // JSON object, the signature the unpadded base64url HMAC-SHA-256 of the
    // payload text as written. The signature is checked, in constant time,
    // before the payload is decoded, so an unsigned payload is never read.
    // Every fault gives nothing, never an exception.
    static std::optional<LanTicket> verify(const QByteArray& secret, const QString& ticket,
                                           qint64 deviceId, qint64 fileId, qint64 nowMs);

    static QString _b64(const QByteArray& bytes);
    // Pads to a multiple of four and decodes strictly (URL-safe alphabet
    // only); nothing when the text is not base64url.
    static std::optional<QByteArray> _unb64(const QString& text);
    // Time depends on the lengths only.
    static bool _equal(const QString& a, const QString& b);
};

// One byte range, both ends included.
struct LanRange
{
    qint64 start = 0;
    qint64 end = 0;

    bool unsatisfiable() const { return start == -1 && end == -1; }
    static LanRange unsatisfiableMarker() { return {-1, -1}; }
    bool operator==(const LanRange&) const = default;
};

// A digit group too long for a 64-bit integer.
class RangeOverflow : public std::exception
{
public:
    const char* what() const noexcept override { return "range value out of bounds"; }
};

// The "range" header against a file's length: nothing for the whole file
// (no header, an empty file, anything but one "bytes=" range), a range, or
// the unsatisfiable marker for a start at or past the end. Throws
// RangeOverflow for a number that does not fit in 64 bits, which the share
// answers as a failure rather than guessing.
std::optional<LanRange> parseRange(const std::optional<QByteArray>& header, qint64 length);

} // namespace ombla
