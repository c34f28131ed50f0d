/*
 * Start-up helpers that give a debugged process a console and turn the UTF-16 command line into
 * UTF-8 arguments.
 */
#include "host/utils.h"

#include "host/engine.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <shellapi.h>
#include <wchar.h>

namespace ombla::host {

void OpenDebugConsole()
{
    if (!::AllocConsole())
        return;
    if (std::freopen("CONOUT$", "w", stdout) == nullptr)
        _dup2(_fileno(stdout), 1);
    if (std::freopen("CONOUT$", "w", stderr) == nullptr)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    RequestOutputStreamsResync();
}

std::vector<std::string> ReadCommandLine()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr)
        return {};
    std::vector<std::string> arguments;
    // An argument that cannot be converted becomes an empty string, so the later ones keep their
    // positions.
    for (int i = 1; i < argc; ++i) // skip the program path
        arguments.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string WideToUtf8(const wchar_t* wide)
{
    if (wide == nullptr)
        return {};
    const int length = static_cast<int>(::wcsnlen(wide, 32767));
    // The first call only measures. The length is explicit, so no terminator is counted: "é" is
    // one unit and gives a size of 2. An empty input measures 0 and returns below.
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0,
                                           nullptr, nullptr);
    if (size == 0)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, utf8.data(), size,
                              nullptr, nullptr) == 0)
        return {};
    return utf8;
}

} // namespace ombla::host
