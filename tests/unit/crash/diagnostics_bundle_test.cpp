/*
 * Checks what goes into a diagnostics bundle and how it is saved: the digest of sync records, the
 * device summary, the capped log text, the zip and its file name. Log records made by a small
 * helper feed the digest, the summary and the log text, and the zip test then reads a built
 * archive back. Local-time results depend on the process time zone, so those tests pin it first.
 * Saving goes through a picker that is shared by the process, which the last test replaces and
 * then clears.
 */
#include "core/diagnostics_bundle.h"
#include "support/async_test.h"
#include "support/scoped_tz.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::diagnostics;

namespace {

// The time is in microseconds, so 2'000'000 is two seconds after the epoch.
LogRecord rec(qint64 timeUs, const char* component, const char* msg, Json fields = Json::object())
{
    LogRecord r;
    r.timeUs = timeUs;
    r.component = QString::fromUtf8(component);
    r.msg = QString::fromUtf8(msg);
    r.fields = std::move(fields);
    return r;
}

TEST(DiagnosticsBundle, SyncDigest)
{
    // With no sync record the digest still has its two counters, but the max_abs_drift member is
    // absent, not null.
    EXPECT_EQ(syncStats({rec(1, "app", "x")}).dump(), R"({"lines":0,"by_kind":{}})");
    // The largest drift is taken by absolute value, so -0.8 is reported as 0.8 under its own field
    // name. Field names match in any letter case, a text value such as "big" is passed over, and
    // the 9.0 of the player record has no effect.
    const QList<LogRecord> records = {
        rec(1, "sync", "seek", {{"drift_s", -0.8}}),
        rec(2, "sync", "nudge", {{"other_drift", 0.5}, {"Drift", "big"}}),
        rec(3, "sync", "nudge", {{"DRIFT_ms", 0.8}}), // equal: the first stays
        rec(4, "player", "nudge", {{"drift", 9.0}}),  // not a sync record
    };
    EXPECT_EQ(
        syncStats(records).dump(),
        R"({"lines":3,"by_kind":{"nudge":2,"seek":1},"max_abs_drift":{"field":"drift_s","value":0.8}})");
}

TEST(DiagnosticsBundle, OffsetsAndSummary)
{
    // The sign covers hours and minutes together: -(3 * 3600 + 30 * 60) is -12600 seconds and
    // reads -03:30, not -04:30 as rounding the hours down would give. Zero takes a plus sign.
    EXPECT_EQ(utcOffsetText(5 * 3600 + 45 * 60).toStdString(), "+05:45");
    EXPECT_EQ(utcOffsetText(-(3 * 3600 + 30 * 60)).toStdString(), "-03:30");
    EXPECT_EQ(utcOffsetText(0).toStdString(), "+00:00");

    DeviceInfo device;
    device.platform = "linux";
    device.osVersion = "Debian 12";
    device.appVersion = "1.4.0";
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    // The unknown round trip is written as null so the reader sees that it was not measured,
    // whereas the unset build number leaves no member at all.
    const Json summary = deviceSummary(12, std::nullopt, device, utc, {rec(1, "sync", "seek")});
    EXPECT_EQ(summary.dump(),
              R"({"generated_at":"2023-11-14T22:13:20.000Z","app":{"version":"1.4.0"},)"
              R"("platform":"linux","os_version":"Debian 12",)"
              R"("time_zone":{"abbreviation":"UTC","utc_offset":"+00:00"},)"
              R"("server_clock":{"offset_ms":12,"rtt_ms":null},)"
              R"("sync":{"lines":1,"by_kind":{"seek":1}},"log_lines":1})");
    device.build = "9";
    // Must come before toLocalTime below, which reads the zone in force at that moment. This zone
    // is a good probe because its offset is not a whole number of hours.
    test::ScopedTz tz("Asia/Kathmandu");
    const Json local = deviceSummary(std::nullopt, 3, device, utc.toLocalTime(), {});
    EXPECT_EQ(local["app"].dump(), R"({"version":"1.4.0","build":"9"})");
    EXPECT_EQ(local["time_zone"]["utc_offset"], "+05:45");
}

TEST(DiagnosticsBundle, LogTextKeepsNewestWholeLinesUnderTheCap)
{
    EXPECT_EQ(logText({}).toStdString(), "\n");
    // Every line as long as the next: whole seconds plus one microsecond.
    const qint64 perLine = rec(1, "app", "x").line().size() + 1;
    QList<LogRecord> many;
    const qint64 fit = kLogTextCap / perLine;
    // Five more records than fit, so the five oldest must be left out. An exact newline count of
    // fit shows that no line was cut in half.
    for (qint64 i = 0; i < fit + 5; ++i)
        many << rec(i * 1'000'000 + 1, "app", "x");
    const QString text = logText(many);
    EXPECT_EQ(text.count(QLatin1Char('\n')), fit);
    EXPECT_TRUE(text.endsWith(many.last().line() + "\n"));
    EXPECT_FALSE(text.startsWith(many.first().line()));
}

TEST(DiagnosticsBundle, ZipMembersInOrder)
{
    const QList<LogRecord> records = {rec(2'000'000, "app", "started")};
    // The bytes stay in a variable because the buffer works on them by pointer and the archive
    // reads through the buffer.
    QByteArray zipBytes = buildBundle(Json{{"log_lines", 1}}, records);
    QBuffer buffer(&zipBytes);
    QuaZip zip(&buffer);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    EXPECT_EQ(zip.getFileNameList(), (QStringList{"ombla-app.log", "device.json"}));
    // The file object reads whichever member is current in the archive, so the member has to be
    // chosen before it is opened.
    ASSERT_TRUE(zip.setCurrentFile("device.json"));
    QuaZipFile device(&zip);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_EQ(device.readAll().toStdString(), "{\n  \"log_lines\": 1\n}");
    // An archive can have one member open at a time, so this one is closed before the log is
    // opened.
    device.close();
    ASSERT_TRUE(zip.setCurrentFile("ombla-app.log"));
    QuaZipFile log(&zip);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), records[0].line() + "\n");
}

TEST(DiagnosticsBundle, FileNamesAndSorting)
{
    test::ScopedTz tz("Europe/Oslo");
    const QDateTime t(QDate(2026, 3, 3), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(bundleFileName(t).toStdString(), "ombla-diagnostics-20260303-0905.zip");
    EXPECT_EQ(bundleFileName(t, "ombla-server-logs").toStdString(),
              "ombla-server-logs-20260303-0905.zip");
    // Two records share time 2. They must keep the order they were given in, "a" before "c", so
    // the sort has to be stable.
    const auto sorted = byTime({rec(2, "a", "1"), rec(1, "b", "2"), rec(2, "c", "3")});
    EXPECT_EQ(sorted[0].component, "b");
    EXPECT_EQ(sorted[1].component, "a");
    EXPECT_EQ(sorted[2].component, "c");
}

TEST(DiagnosticsBundle, SaveReplacesWholeAndReportsFailure)
{
    QTemporaryDir dir;
    // The inner block closes the old file, and so flushes it, before the save replaces it.
    const QString target = dir.filePath("logs.zip");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older, longer file that must not survive");
    }
    // Static, so that the picker below can use them without capturing anything.
    static QString chosen;
    static QString askedTitle;
    chosen = target;
    setSaveLocationPicker([](QString title, QString) -> QCoro::Task<std::optional<QString>> {
        askedTitle = title;
        // The path is handed over as a parameter because a coroutine copies its parameters into
        // its frame, while captures would vanish with the temporary lambda.
        return [](QString path) -> QCoro::Task<std::optional<QString>> { co_return path; }(chosen);
    });
    EXPECT_TRUE(test::run(saveBytesToFile("x.zip", "new")));
    EXPECT_EQ(askedTitle.toStdString(), "Save logs");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old content was longer, so overwriting it in place without truncation would leave a tail
    // after "new".
    EXPECT_EQ(f.readAll().toStdString(), "new");

    // The parent of this path is made an ordinary file, so nothing can be created inside it. Such
    // a failure is thrown, unlike a cancelled choice, which returns false.
    chosen = dir.filePath("not-a-dir.zip/inside.zip");
    QFile blocker(dir.filePath("not-a-dir.zip"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_ANY_THROW(test::run(saveBytesToFile("x.zip", "new")));

    chosen.clear(); // cancelled
    EXPECT_FALSE(test::run(saveBytesToFile("x.zip", "new")));
    // Clears the shared picker, so later tests do not call this one. Saving with no picker behaves
    // like a cancelled choice.
    setSaveLocationPicker({});
    EXPECT_FALSE(test::run(saveBytesToFile("x.zip", "new")));
}

} // namespace
