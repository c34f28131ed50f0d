#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <utility>

namespace ombla {

// An invite to a server: the code and, when the invite names it, the base
// address of the server it is for. Found in any text by parse(), which is
// pure: it makes no request and reads no state.
struct InviteLink
{
    std::optional<QString> server;
    QString code; // always "XXXX-XXXX" of code characters

    // The 32 characters codes are made of; 0, 1, I and O never occur.
    static constexpr const char* kAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    // Longer texts are refused before any search, so a large clipboard costs nothing.
    static constexpr qsizetype kMaxText = 2048;

    // The first invite in the text: an ombla:// link, a web invite address
    // ending in "/join/<code>", or a bare code; none when there is none.
    // A link or address that is found but carries a bad code gives none
    // rather than falling back to a later form.
    static std::optional<InviteLink> parse(const QString& text);
    // "ABCD-EFGH" from a typed or linked code, or none.
    static std::optional<QString> normCode(const QString& text);

    QString toString() const;
    // {"server", "code"} for views; "server" is undefined when none.
    QVariant toVariant() const;
    bool operator==(const InviteLink&) const = default;

    static std::optional<InviteLink> _fromDeepLink(QString text);
    // "<scheme>://<host>[:<port>]<path>" of an http(s) address without a
    // user part, trailing "/" removed; none for anything else.
    static std::optional<QString> _cleanServer(const QString& text);
};

size_t qHash(const InviteLink& link, size_t seed = 0);

// An "ombla:" link as written in text (punctuation that follows it in a
// sentence dropped): what it opens, in lower case ("join", "link"), and the
// link itself; none when it is not one.
std::optional<std::pair<QString, QUrl>> omblaLinkTarget(QString text);

} // namespace ombla
