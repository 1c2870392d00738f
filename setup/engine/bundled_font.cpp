#include "engine.h"

LOGFONTW BundledFont{};

bool RegisterBundledFont()
{
    // A file name without a folder: the system looks in the current folder
    // (then in its fonts folder). The font stays private to this process.
    const wchar_t* file = L"HarmonyOS_Sans_Regular.ttf";
    AddFontResourceExW(file, FR_PRIVATE, nullptr);
    // Posted, not sent: a window that hangs must not hold the setup.
    PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    BundledFont = LOGFONTW{};
    wcscpy_s(BundledFont.lfFaceName, L"HarmonyOS_Sans_Regular");
    return RemoveFontResourceExW(file, FR_PRIVATE, nullptr) != FALSE;
}
