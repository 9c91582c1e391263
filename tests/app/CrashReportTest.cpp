/*
 * Checks glim::formatCrashFrame, which writes one stack frame (address, module path, symbol,
 * offset) as a line of text into a buffer the caller provides and returns the number of characters
 * written. Its results depend on which of the module and symbol are present, and it cuts the text
 * to fit the buffer.
 */
#include "app/CrashReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

TEST (CrashReport, FramesCarryReadableNames)
{
    struct Case
    {
        glim::CrashFrame frame;
        const char* expected;
    };

    const auto at = [] (std::uintptr_t address) { return reinterpret_cast<const void*> (address); };

    // With a symbol the line is "<name>+0x<offset>  (<module>) [<address>]". Mangled C++ names are
    // shown demangled, and plain C names are shown as they are. A null or empty symbol gives
    // "<module>(+0x<offset>) [<address>]". A null or empty module gives only "[<address>]", even
    // when a symbol is known. Hex values are lowercase and unpadded.
    const Case cases[] = {
        { { at (0x55d0c2a1b2c3), "/opt/Glimmerbar", "_ZN9AppWindow13timerCallbackEv", 0x1c },
          "AppWindow::timerCallback()+0x1c  (/opt/Glimmerbar) [0x55d0c2a1b2c3]" },
        { { at (0x1), "/opt/Glimmerbar", "_Z12crashHandlerPv", 0x5 },
          "crashHandler(void*)+0x5  (/opt/Glimmerbar) [0x1]" },
        { { at (0x7f), "/lib/libc.so.6", "__libc_start_main", 0x85 },
          "__libc_start_main+0x85  (/lib/libc.so.6) [0x7f]" },
        { { at (0x55c3ea8d974b), "/opt/Glimmerbar", nullptr, 0xba74b },
          "/opt/Glimmerbar(+0xba74b) [0x55c3ea8d974b]" },
        { { at (0x55c3ea8d974b), "/opt/Glimmerbar", "", 0x0 }, "/opt/Glimmerbar(+0x0) [0x55c3ea8d974b]" },
        { { at (0x7f00), nullptr, "_Z12crashHandlerPv", 0x5 }, "[0x7f00]" },
        { { at (0x0), "", nullptr, 0 }, "[0x0]" },
    };

    for (const auto& c : cases)
    {
        char text[256];
        const auto length = glim::formatCrashFrame (c.frame, text, sizeof (text));
        EXPECT_STREQ (text, c.expected);
        EXPECT_EQ (length, std::strlen (c.expected)) << c.expected;
    }
}

TEST (CrashReport, AFrameIsCutToItsRoom)
{
    const glim::CrashFrame frame{ reinterpret_cast<const void*> (0x1234), "/opt/Glimmerbar",
                                  "_Z12crashHandlerPv", 0x5 };
    const std::string whole ("crashHandler(void*)+0x5  (/opt/Glimmerbar) [0x1234]");

    // Each size gives size-1 characters plus a terminator, and the returned length counts only
    // what was written, not the whole text. A size of 1 leaves just the terminator and returns 0.
    for (const size_t size : { (size_t) 1, (size_t) 8, whole.size(), whole.size() + 1 })
    {
        char text[80];
        // Fills the buffer with '#' so the check at text[size] can see whether any byte past the
        // given room was written.
        std::memset (text, '#', sizeof (text));
        const auto length = glim::formatCrashFrame (frame, text, size);
        EXPECT_EQ (length, std::min (whole.size(), size - 1)) << size;
        EXPECT_EQ (std::string (text), whole.substr (0, size - 1)) << size;
        EXPECT_EQ (text[size], '#') << size << ": written past its room";
    }
}
