#include "app/setup_app.h"

// The single application object; all the program's work runs in its start-up.
CVorlInstallerApp theApp;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return classlib::AfxWinMain();
}
