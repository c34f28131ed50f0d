#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace ombla {

// A TV on the local network asks to be contacted so it can start a
// sign-in: `tv` is "<literal LAN address>:<port>" as written in the link,
// `rid` 32 hexadecimal digits naming the TV's request.
struct LinkRendezvous
{
    QString tv;
    QString rid;
    bool operator==(const LinkRendezvous&) const = default;
};

// Approve the sign-in of a new device by its six-digit code.
struct LinkApprove
{
    QString server; // cleaned
    QString code;   // six digits 0-9
    bool operator==(const LinkApprove&) const = default;
};

// Pair this device as the remote control of a TV showing `code`.
struct RemotePairRequest
{
    QString server; // cleaned
    QString code;   // trimmed, 1 to 12 characters
    bool operator==(const RemotePairRequest&) const = default;
};

// An ombla://link or ombla://remote link shown by another device. Parsing
// is pure: no request, no state.
struct DeviceLinkRequest
{
    using Kind = std::variant<LinkRendezvous, LinkApprove, RemotePairRequest>;
    Kind kind;
    std::optional<QString> name; // the device's name from the link, when given

    static std::optional<DeviceLinkRequest> parse(const QString& text);

    // "LinkRendezvous", "LinkApprove" or "RemotePairRequest".
    QString kindName() const;
    template <typename T> const T* as() const { return std::get_if<T>(&kind); }
    bool operator==(const DeviceLinkRequest&) const = default;
};

namespace deviceLink {

// Whether a text is a non-empty run of the digits 0-9 (nothing else: no
// signs, spaces or other scripts' digits).
bool allDigits(const QString& text);
// The form of every sign-in and approval code.
inline bool isSixDigits(const QString& text)
{
    return text.size() == 6 && allDigits(text);
}

// An http(s) server address from a link, its path dropped and trailing
// "/", "?" and "#" removed; none when it is not one.
std::optional<QString> cleanServer(const QString& text);
// Whether "<address>:<port>" names a private or link-local literal address
// with a usable port. Host names never pass: a link must not be able to
// send this device's requests anywhere on the internet.
bool isLocalTvAddress(const QString& tv);
// Whether two server addresses name the same server: scheme, host (any
// case) and port (the scheme's default when none is written) only.
bool sameServer(const QString& a, const QString& b);
// The host of an address, for sentences; the text itself when it has none.
QString hostOf(const QString& address);

} // namespace deviceLink

} // namespace ombla
