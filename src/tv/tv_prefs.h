#pragma once

#include "core/json.h"
#include "registry/registry.h"
#include "tv/tv_system.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// TV mode's preferences, kept in "tv.json" beside the learned remote keys.
struct TvPrefs
{
    Q_GADGET
    Q_PROPERTY(bool startInTv MEMBER startInTv)
    Q_PROPERTY(bool openAtLogin MEMBER openAtLogin)
    Q_PROPERTY(bool cec MEMBER cec)
    Q_PROPERTY(bool cecWakeTv MEMBER cecWakeTv)
    Q_PROPERTY(QString hwdec READ hwdecName)
    Q_PROPERTY(bool surround MEMBER surround)
public:
    bool startInTv = false;
    bool openAtLogin = false;
    bool cec = true;
    bool cecWakeTv = true;
    HwdecMode hwdec = HwdecMode::Auto;
    bool surround = false;

    // The defaults for anything that is not an object.
    static TvPrefs fromJson(const Json& value);
    // The six keys this holder owns, in the file's order.
    Json toJson() const;

    struct Change
    {
        std::optional<bool> startInTv;
        std::optional<bool> openAtLogin;
        std::optional<bool> cec;
        std::optional<bool> cecWakeTv;
        std::optional<HwdecMode> hwdec;
        std::optional<bool> surround;
    };
    TvPrefs copyWith(const Change& change) const;

    QString hwdecName() const { return hwdecMode::name(hwdec); }
    bool operator==(const TvPrefs&) const = default;
};

// Writes members into tv.json, keeping every other member the file holds:
// the file has two writers (the TV preferences and the learned keys).
// Throws on a failed write.
void mergeIntoTvJson(const QString& path, const Json& members);

// "tv.json" has two writers (these preferences and the learned remote
// keys): each reads the whole object, replaces its own keys only and
// writes it back, so neither loses the other's.
class TvPrefsNotifier : public reg::StateHolder<TvPrefs>
{
    Q_OBJECT
public:
    TvPrefs build(reg::Ref& ref) override;
    // Publishes change(current) first, then merges it into the file; a
    // failure to write keeps the new value for this run.
    void update(const std::function<TvPrefs(TvPrefs)>& change);
    // Stores the preference, then adds or removes the system's entry.
    QCoro::Task<void> setOpenAtLogin(bool on);

private:
    // AppPaths.tvPrefsFile; empty without a support folder.
    QString m_file;
};
extern const reg::StateProvider<TvPrefsNotifier> tvPrefsProvider;

} // namespace ombla
