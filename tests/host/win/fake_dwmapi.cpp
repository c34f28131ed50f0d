// The theme seam of the wine tests: a dwmapi.dll placed beside a copy of
// Ombla.exe (and chosen with WINEDLLOVERRIDES=dwmapi=n) that records each
// DwmSetWindowAttribute call as a JSON line in OMBLA_TEST_DWM_LOG. Wine's
// own dwmapi accepts the call but keeps nothing a test could read back.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    char path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA("OMBLA_TEST_DWM_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return S_OK;
    if (std::FILE* f = std::fopen(path, "ab")) {
        long long v = -1;
        if (value && size == 4)
            v = *static_cast<const DWORD*>(value);
        std::fprintf(f, "{\"window\":%lld,\"attribute\":%lu,\"value\":%lld,\"size\":%lu}\n",
                     static_cast<long long>(reinterpret_cast<INT_PTR>(window)), attribute, v, size);
        std::fclose(f);
    }
    return S_OK;
}
