#include "engine/texts.h"

#include "engine/setup_state.h"

HINSTANCE LoadResourceLibrary()
{
    std::wstring path = ModuleFolder() + L"\\Tamberlin.dll";
    return LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

CResString::CResString(int id, const wchar_t* defaultText) : m_nId(id), m_pDefault(defaultText)
{
    // A failed load is stored as well, so that the next construction tries again.
    if (!SetupState.stringModule) SetupState.stringModule = LoadResourceLibrary();
}

const std::wstring& CResString::GetText()
{
    wchar_t buffer[1000];
    int n = SetupState.stringModule
                ? LoadStringW(SetupState.stringModule, static_cast<UINT>(m_nId), buffer, 1000)
                : 0;
    if (n > 0) {
        if (buffer[n - 1] != L'\0') buffer[n < 1000 ? n : 999] = L'\0';
        m_text = buffer;
    } else if (m_pDefault) {
        m_text = m_pDefault;
    } else {
        m_text.clear();
    }
    return m_text;
}

std::wstring Text(const TextEntry& entry)
{
    CResString text(entry.id, entry.defaultText);
    return text.GetText();
}

int LoadResourceModule()
{
    if (!SetupState.stringModule) SetupState.stringModule = LoadResourceLibrary();
    if (!SetupState.stringModule) {
        // Written to the handle itself: a windowed program has no console
        // stream of its own, but whoever started it may have given it one.
        static const char message[] = "Error: Cannot load Tamberlin.dll!\n";
        DWORD written = 0;
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out && out != INVALID_HANDLE_VALUE)
            WriteFile(out, message, sizeof message - 1, &written, nullptr);
    }
    return 1;
}
