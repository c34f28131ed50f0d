// Process helpers of the host's start-up.
#pragma once

#include <string>
#include <vector>

namespace ombla::host {

// Creates a console and points the standard streams at it.
void OpenDebugConsole();

// The command-line arguments after the program path, in UTF-8; empty when
// the command line cannot be split.
std::vector<std::string> ReadCommandLine();

// UTF-16 to UTF-8 of at most the first 32767 units; empty for an absent
// input or one that cannot be converted (such as an unpaired surrogate).
std::string WideToUtf8(const wchar_t* wide);

} // namespace ombla::host
