#pragma once

#if defined(_WIN32) && defined(VR365MSGCENTER_BUILD)
#define VR365MSGCENTER_API __declspec(dllexport)
#elif defined(_WIN32)
#define VR365MSGCENTER_API __declspec(dllimport)
#else
#define VR365MSGCENTER_API __attribute__((visibility("default")))
#endif
