#pragma once

#include <filesystem>
#include <string_view>

// Plain file steps behind JsonFile, free of Qt so the Windows branches can
// be compiled on their own with the cross compiler. Failures are thrown as
// std::system_error carrying the operating system's error code.
namespace ombla::atomicfile {

// Creates or truncates the file and writes all bytes. With flush the data
// has reached the disk before this returns. The file is closed on every
// path; after a failure it may hold part of the bytes.
void writeWhole(const std::filesystem::path& file, std::string_view bytes, bool flush);
// The same for a file that must not exist yet: it is created exclusively,
// and a file already at that path (even one made a moment before) is left
// untouched and fails the write.
void writeNew(const std::filesystem::path& file, std::string_view bytes, bool flush);

// Puts `from` in place of `to` in one step: a reader sees either the old or
// the new file, never none. The old file is never deleted first, so when
// this throws it is still there and `from` is left as it was. With
// syncFolder the folder entry is made durable after the replace.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 bool syncFolder);

} // namespace ombla::atomicfile
