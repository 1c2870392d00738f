// What makes one format module differ from another: its namespace, its module
// class and the name of its export macro. The build defines
// FORMAT_VERSION_NS and FORMAT_MODULE_CLASS per module.
#pragma once

#if !defined(FORMAT_VERSION_NS) || !defined(FORMAT_MODULE_CLASS)
#error "FORMAT_VERSION_NS and FORMAT_MODULE_CLASS must be defined by the build"
#endif

#if defined(_WIN32)
#define FORMAT_API __declspec(dllexport)
#else
#define FORMAT_API __attribute__((visibility("default")))
#endif
