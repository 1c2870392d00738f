// Stand-in of the host's cloud utility library: JSON reading, logging and
// UTF-8 conversion.
#pragma once

#include <functional>
#include <string>

#if defined(_WIN32) && defined(VR365_BUILD)
#define VR365_API __declspec(dllexport)
#elif defined(_WIN32)
#define VR365_API __declspec(dllimport)
#else
#define VR365_API __attribute__((visibility("default")))
#endif

// A parsed JSON document or a value inside it; every handle of a document
// stays valid until gJsonFree of its root.
using VrJsonHandle = void*;

VR365_API void gLogReport(const wchar_t* file, int line, int level, int category, const wchar_t* format, ...);

// Wide form of zero-terminated UTF-8 text; null for a null argument. The
// text is the calling thread's and lasts until its next call.
VR365_API wchar_t* gStrfromutf8(const char* utf8);

VR365_API VrJsonHandle gJsonReadTextual(const wchar_t* text);
VR365_API bool gJsonIsObject(VrJsonHandle handle);
VR365_API bool gJsonIsArray(VrJsonHandle handle);
VR365_API VrJsonHandle gJsonObjectAt(VrJsonHandle handle, const wchar_t* name);
VR365_API int gJsonArraySize(VrJsonHandle handle);
VR365_API VrJsonHandle gJsonArrayAt(VrJsonHandle handle, int index);
VR365_API const wchar_t* gJsonPathGetString(VrJsonHandle handle, const wchar_t* name);
VR365_API int gJsonPathGetInt(VrJsonHandle handle, const wchar_t* name);
VR365_API void gJsonFree(VrJsonHandle root);

// Stand-in only: where log lines go (standard error when no sink is set).
// The sink receives the level and the formatted text.
using Vr365LogSink = std::function<void(int level, const std::wstring& text)>;
VR365_API void vr365SetLogSink(Vr365LogSink sink);
