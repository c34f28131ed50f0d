// Sending the diagnostics bundle to a real test server: what arrives (the
// ZIP's entries, no secrets, the note) and what the page says for each way
// the server can refuse it.

#include "integration/api/server_client_kit.h"
#include "ui/settings/diagnostics_page.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The bytes of the multipart part named `name` in a recorded request.
QByteArray partBytes(const Json& recorded, const QByteArray& name)
{
    // Takes the boundary from the Content-Type header, walks the body from one delimiter to the
    // next and returns the content of the first part whose headers carry the name. The result is
    // empty if there is no boundary or no such part.
    const QString type = TestServer::header(recorded, "Content-Type").get<std::string>().c_str();
    const int at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    // Skips the nine characters of "boundary=" and takes the rest of the header, so the boundary
    // has to be its last parameter. A quoted value loses both quotes below.
    QByteArray boundary = type.mid(at + 9).toUtf8();
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    // The server records the body as base64, which keeps the ZIP's binary bytes intact inside
    // JSON.
    const QByteArray body =
        QByteArray::fromBase64(QByteArray::fromStdString(recorded["body_b64"].get<std::string>()));
    const QByteArray marker = "--" + boundary;
    for (qsizetype from = body.indexOf(marker); from >= 0;) {
        // The line break before a delimiter belongs to the delimiter, not to the part. Searching
        // for both together keeps two stray bytes off the end of the ZIP.
        const qsizetype next = body.indexOf("\r\n" + marker, from + marker.size());
        if (next < 0)
            break;
        const QByteArray part = body.mid(from + marker.size(), next - from - marker.size());
        // The first blank line ends the part's headers. Only the text before it is searched for
        // the name, so file content cannot match, and the 4 added below skips the two line breaks.
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0 && part.left(headEnd).contains("name=\"" + name + "\""))
            return part.mid(headEnd + 4);
        // Steps over the line break so that the position is again at the start of a delimiter, as
        // the loop expects.
        from = next + 2;
    }
    return {};
}

// Returns the content by entry name. The map sorts its keys, so the order in the archive is handed
// back separately through the second argument. An archive that does not open gives an empty map
// and leaves that list untouched.
std::map<QString, QByteArray> unzip(QByteArray bytes, QStringList* order)
{
    std::map<QString, QByteArray> out;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return out;
    *order = zip.getFileNameList();
    for (const QString& name : *order) {
        // QuaZipFile reads whichever entry is current in the archive, so this has to come before
        // the open. An entry that cannot be opened is left out of the map, and at() in a test then
        // throws.
        zip.setCurrentFile(name);
        QuaZipFile file(&zip);
        if (file.open(QIODevice::ReadOnly))
            out[name] = file.readAll();
    }
    return out;
}

// Connects the page to a real client and log, with fixed values for the device and the clock. The
// page is declared last so that it is destroyed first, while the log and the client it uses still
// exist.
struct SendKit
{
    SendKit() : kit(server)
    {
        run(log.init(dir.path()));
        DiagnosticsSeams seams;
        seams.log = &log;
        // The kit keeps ownership of the client, so this handle has a deleter that does nothing; a
        // normal one would delete the client twice.
        seams.api = [this]() { return std::shared_ptr<OmblaApi>(kit.api.get(), [](OmblaApi*) {}); };
        seams.device = [] {
            DeviceInfo d;
            d.name = "Den";
            d.platform = "linux";
            d.osVersion = "Debian 12";
            d.appVersion = "1.4.0+140";
            return d;
        };
        // The pair is the clock offset and the round trip in milliseconds, which the bundle test
        // finds again as offset_ms and rtt_ms.
        seams.clock = [] { return std::make_optional(std::make_pair<qint64, qint64>(-12, 40)); };
        seams.save = [](QString, QByteArray) -> QCoro::Task<bool> { co_return false; };
        page = std::make_unique<DiagnosticsPage>(seams);
    }

    QString sendAndWait(const QString& note)
    {
        // The spy has to be listening before the send starts, or the message would be missed. The
        // result is the first message's text, or an empty string if the page said nothing.
        QSignalSpy snack(page.get(), &DiagnosticsPage::snack);
        run(page->sendTask(note));
        EXPECT_FALSE(page->busy());
        return snack.isEmpty() ? QString() : snack.takeFirst().at(0).toString();
    }

    QTemporaryDir dir;
    TestServer server;
    ServerClientKit kit;
    AppLog log;
    std::unique_ptr<DiagnosticsPage> page;
};

TEST(DiagnosticsSend, TheServerGetsTheBundleWithoutSecrets)
{
    SendKit s;
    // Places a secret in each of three spots: in the message text, in a field named password and
    // in a URL's query. The harmless page=2 beside the last one must survive.
    s.log.warn("api", "request failed Authorization: Bearer sekrit-token-123",
               Json{{"password", "hunter2"}, {"url", "https://h/x?token=abc123&page=2"}});
    s.log.info("sync", "corrected", Json{{"drift_ms", -84.25}});
    EXPECT_EQ(s.sendAndWait("  it froze after the intro  "), "Sent. Thanks, that helps a lot.");

    const Json recorded = s.server.waitForRequest("/api/logs/reports");
    ASSERT_TRUE(recorded.is_object());
    Json file, note;
    // Parts are picked by name, so the test does not depend on their order in the form.
    for (const Json& part : recorded["multipart"]) {
        if (part["name"] == "file")
            file = part;
        if (part["name"] == "note")
            note = part;
    }
    ASSERT_TRUE(file.is_object());
    EXPECT_TRUE(QString::fromStdString(file["filename"].get<std::string>())
                    .contains(QRegularExpression("^ombla-diagnostics-\\d{8}-\\d{4}\\.zip$")));
    EXPECT_EQ(note["value"], "it froze after the intro");

    QStringList order;
    const auto entries = unzip(partBytes(recorded, "file"), &order);
    // The exact list also fails if an extra file slips into the bundle.
    EXPECT_EQ(order, (QStringList{"ombla-app.log", "device.json"}));
    const QString logText = QString::fromUtf8(entries.at("ombla-app.log"));
    const QString deviceText = QString::fromUtf8(entries.at("device.json"));
    for (const char* secret : {"sekrit-token-123", "hunter2", "abc123"}) {
        EXPECT_FALSE(logText.contains(secret)) << secret;
        EXPECT_FALSE(deviceText.contains(secret)) << secret;
    }
    EXPECT_TRUE(logText.contains("[redacted]"));
    EXPECT_TRUE(logText.contains("page=2")) << "only the secret value goes";
    EXPECT_TRUE(logText.endsWith("\n"));

    const Json device = Json::parse(entries.at("device.json").toStdString());
    EXPECT_EQ(device["app"]["version"], "1.4.0+140");
    EXPECT_EQ(device["platform"], "linux");
    EXPECT_EQ(device["os_version"], "Debian 12");
    EXPECT_EQ(device["server_clock"], (Json{{"offset_ms", -12}, {"rtt_ms", 40}}));
    // Only the drift line was logged under "sync", so the summary counts one.
    EXPECT_EQ(device["sync"]["lines"], 1);
    // A lower bound, because the app may log lines of its own besides the two written above.
    EXPECT_GE(device["log_lines"].get<int>(), 2);
}

TEST(DiagnosticsSend, AnEmptyNoteSendsNoNoteField)
{
    SendKit s;
    // The note is trimmed before it is looked at, so spaces alone count as no note and the form
    // holds just the file.
    EXPECT_EQ(s.sendAndWait("   "), "Sent. Thanks, that helps a lot.");
    const Json recorded = s.server.waitForRequest("/api/logs/reports");
    std::vector<std::string> names;
    for (const Json& part : recorded["multipart"])
        names.push_back(part["name"].get<std::string>());
    EXPECT_EQ(names, std::vector<std::string>{"file"});
}

TEST(DiagnosticsSend, RefusalsByStatus)
{
    struct Case
    {
        const char* name;
        std::optional<int> status; // none: nothing answers at all
        const char* said;
    };
    const std::vector<Case> cases = {
        {"server without the intake", 404,
         "This server can't take reports yet. Save the logs instead."},
        {"too big", 413, "The logs are too big to send. Save them instead."},
        {"too many", 429, "You've sent a few already. Try again in a while."},
        {"any other failure", 500, "Couldn't send the logs. Please try again."},
        {"no answer", std::nullopt, "You're offline. Save the logs instead, or try again later."},
    };
    // One page serves all the cases, so each refusal must also leave it ready to send again.
    SendKit s;
    s.log.info("app", "started");
    for (const auto& c : cases) {
        // Set afresh for each case, so that one which pointed the client at the closed port cannot
        // affect a case added after it.
        s.kit.base = s.server.baseUrl();
        if (c.status)
            s.server.next(Json{{"path", "/api/logs/reports"},
                               {"method", "POST"},
                               {"status", *c.status},
                               {"body", {{"error", "refused"}, {"message", "No."}}}});
        else
            s.kit.base = "http://127.0.0.1:1"; // a closed loopback port
        EXPECT_EQ(s.sendAndWait("note"), c.said) << c.name;
    }
}

} // namespace
} // namespace ombla::test
