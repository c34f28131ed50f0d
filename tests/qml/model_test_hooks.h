#pragma once

// Test-only hooks for the QML tests of model records: hands QML sample
// records built from JSON, delivered as QVariant exactly the way EntryWatch
// delivers state gadgets.

#include "api/models/title_models.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace ombla::test {

class ModelTestHooks : public QObject
{
    Q_OBJECT
public:
    // A title page with two similar cards (the second without a year); the
    // page's own year only when asked for.
    Q_INVOKABLE QVariant titleDetail(bool withYear) const
    {
        Json page = Json::parse(R"({
            "id": 9, "name": "Dark", "kind": "show",
            "similar": [{"id": 10, "name": "1899", "year": 2022}, {"id": 11, "name": "Loop"}],
            "files": [{"id": 1}, {"id": 2, "video": {"height": 1080}}]
        })");
        if (withYear)
            page["year"] = 2017;
        return QVariant::fromValue(models::TitleDetail::fromJson(page));
    }
};

// Registers the hooks as the singleton `ModelTestHooks` of `import OmblaTest`.
inline void registerModelTestHooks()
{
    qmlRegisterSingletonType<ModelTestHooks>(
        "OmblaTest", 1, 0, "ModelTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ModelTestHooks; });
}

} // namespace ombla::test
