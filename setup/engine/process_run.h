// Starting a child program from a bounded command-line buffer.
#pragma once

#include <string>

#include "classlib/classlib.h"

// Starts the program and waits for its end without a time limit. A command
// line that does not fit the buffer is refused (false) instead of being cut
// or written past the buffer; the reason goes to SetStepFailure.
bool StartAndWait(const wchar_t* application, const std::wstring& commandLine, size_t bufferChars,
                  bool hidden);
std::wstring SystemFolder();
