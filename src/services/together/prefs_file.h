#pragma once

// A preference record kept in one JSON file of the support folder: read
// when the holder is built (an unreadable or missing file gives the
// defaults) and written after each change. A write that fails leaves the
// choice in force for this run.

#include "core/json_file.h"
#include "registry/registry.h"
#include "state/paths_entries.h"

#include <QString>

namespace ombla {

template <typename T> class PrefsFileHolder : public reg::StateHolder<T>
{
protected:
    T readFile(reg::Ref& ref, const char* fileName)
    {
        m_path.clear();
        try {
            m_path = joinPath(ref.watch(appPathsProvider).root(), QString::fromLatin1(fileName));
            const auto saved = JsonFile::readSync(m_path);
            return saved ? T::fromJson(*saved) : T{};
        } catch (...) {
            return T{};
        }
    }

    void publishAndSave(const T& next)
    {
        this->setState(next);
        if (m_path.isEmpty())
            return;
        try {
            JsonFile::writeSync(m_path, next.toJson());
        } catch (...) {
        }
    }

private:
    QString m_path;
};

} // namespace ombla
