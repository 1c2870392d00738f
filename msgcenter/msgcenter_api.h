#pragma once

// VR365MSGCENTER_STATIC: the sources linked into a test program on Windows,
// where the DLL would export only what the host calls.
#if defined(_WIN32) && defined(VR365MSGCENTER_STATIC)
#define VR365MSGCENTER_API
#elif defined(_WIN32) && defined(VR365MSGCENTER_BUILD)
#define VR365MSGCENTER_API __declspec(dllexport)
#elif defined(_WIN32)
#define VR365MSGCENTER_API __declspec(dllimport)
#else
#define VR365MSGCENTER_API __attribute__((visibility("default")))
#endif
