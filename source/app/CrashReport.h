#pragma once

#include <cstddef>
#include <cstdint>

namespace glim
{

/** Installs crashHandler as the framework's crash handler, with what it needs made ready before
    any crash. Message thread, at start-up. */
void installCrashHandler();

/** The framework's crash handler: writes the crash report, one readable frame a line, to the
    application log without its lock and without a cut (to the debug output when the log is not
    installed). Inside a fatal signal: it allocates nothing but the demangler's names. */
void crashHandler (void* exceptionInfo);

/** One frame of the crash report, as the dynamic linker names it. */
struct CrashFrame
{
    const void* address = nullptr;
    const char* file = nullptr;   // the executable or library, or null when unknown
    const char* symbol = nullptr; // the mangled name, or null when unknown
    std::uintptr_t offset = 0;    // from the symbol, or from the file's start without one
};

/** Writes the frame into text, cut to size (a terminating zero included), and returns its length:
    "NAME+0xOFFSET  (FILE) [0xADDRESS]" with a C++ name demangled, "FILE(+0xOFFSET) [0xADDRESS]"
    without a name, "[0xADDRESS]" without a file. Allocates only for the demangling. */
size_t formatCrashFrame (const CrashFrame& frame, char* text, size_t size) noexcept;

} // namespace glim
