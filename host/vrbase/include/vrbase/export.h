// Symbol visibility of the base-library stand-in.
#pragma once

#if defined(_WIN32)
#if defined(VRBASE_BUILD)
#define VRBASE_API __declspec(dllexport)
#else
#define VRBASE_API __declspec(dllimport)
#endif
#else
#define VRBASE_API __attribute__((visibility("default")))
#endif
