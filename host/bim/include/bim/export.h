// Symbol visibility of the BIM-module stand-ins.
#pragma once

#if defined(_WIN32)
#if defined(VRBIM_BUILD)
#define VRBIM_API __declspec(dllexport)
#else
#define VRBIM_API __declspec(dllimport)
#endif
#else
#define VRBIM_API __attribute__((visibility("default")))
#endif
