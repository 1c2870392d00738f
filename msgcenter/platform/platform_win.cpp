// clang-format off
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
// clang-format on

#include <cwchar>
#include <memory>
#include <thread>
#include <vector>

#include "platform.h"

namespace vrplatform {

std::wstring ModuleFileName()
{
    wchar_t path[kMaxPath] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(kMaxPath));
    // A path that does not fit is cut and its length reported as the full buffer size, 260, so
    // that result counts as not found instead of passing on a shortened path.
    if (n == 0 || n >= kMaxPath) return std::wstring();
    return path;
}

std::wstring LocalAppDataFolder()
{
    wchar_t path[kMaxPath] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::wstring();
    return path;
}

bool CombinePath(wchar_t* dst, const wchar_t* dir, const wchar_t* file)
{
    // Joined in a buffer of its own, so `dst` may be the same array as `dir`, as in
    // CSioManager::PrivateIniPath, and stays unchanged on failure.
    wchar_t joined[kMaxPath] = {};
    if (!PathCombineW(joined, dir, file)) return false;
    wcsncpy(dst, joined, kMaxPath);
    dst[kMaxPath - 1] = L'\0';
    return true;
}

bool FileExists(const std::wstring& path)
{
    // A folder counts as existing too.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring ReadProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                               const wchar_t* fallback, size_t capacity)
{
    std::vector<wchar_t> buffer(capacity ? capacity : kMaxPath, L'\0');
    // `n` leaves out the terminating zero; a value longer than the buffer is cut to fit.
    DWORD n = GetPrivateProfileStringW(section, key, fallback, buffer.data(),
                                       static_cast<DWORD>(buffer.size()), path.c_str());
    return std::wstring(buffer.data(), n);
}

int ReadProfileInt(const std::wstring& path, const wchar_t* section, const wchar_t* key, int fallback)
{
    // The API returns an unsigned number; the cast turns a fallback of -1 back into -1.
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path.c_str()));
}

std::string ToMultiByte(const std::wstring& text)
{
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::string();
    // The first call only measures. With an explicit length no terminating zero is counted, so `n`
    // is the exact size of the result.
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

namespace {

struct OwnThreadWork {
    std::function<void()> work;
    HMODULE module;
};

DWORD WINAPI RunOwnThreadWork(void* parameter)
{
    // Kept outside the block, as it is still needed once the job is gone.
    HMODULE module;
    {
        // The block destroys the job, with all that `work` captured, before the thread exits:
        // FreeLibraryAndExitThread does not return, so no destructor would run after it.
        std::unique_ptr<OwnThreadWork> job(static_cast<OwnThreadWork*>(parameter));
        module = job->module;
        job->work();
    }
    // Gives the module up and ends the thread in one step: no code of the
    // module runs after the reference is gone.
    FreeLibraryAndExitThread(module, 0);
}

}  // namespace

void RunOnOwnThread(std::function<void()> work)
{
    HMODULE module = nullptr;
    // A reference of the thread's own to the module this code lies in.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(&RunOwnThreadWork), &module)) {
        auto job = std::make_unique<OwnThreadWork>(OwnThreadWork{std::move(work), module});
        if (HANDLE thread = CreateThread(nullptr, 0, RunOwnThreadWork, job.get(), 0, nullptr)) {
            // The thread owns the job now and may already have deleted it; only the pointer is
            // dropped here.
            job.release();
            CloseHandle(thread);
            return;
        }
        // No thread took over the reference, so it is given back and the work fetched from the job
        // for the fallback below.
        FreeLibrary(module);
        work = std::move(job->work);
    }
    // Without a reference or a thread of that kind the work still runs.
    std::thread(std::move(work)).detach();
}

}  // namespace vrplatform
