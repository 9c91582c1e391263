#include "app/CrashReport.h"

#include "app/BoundedFileLogger.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>
#endif

namespace glim
{

namespace
{
/** Text put together in a buffer of the caller's, cut at its end: no allocation. */
class TextBuffer
{
public:
    TextBuffer (char* textToUse, size_t sizeToUse) noexcept
        : text (textToUse)
        , size (sizeToUse)
    {
        if (size > 0)
            text[0] = 0;
    }

    void add (const char* part) noexcept
    {
        while (*part != 0 && length + 1 < size)
            text[length++] = *part++;

        if (size > 0)
            text[length] = 0;
    }

    void addHex (std::uintptr_t value) noexcept
    {
        char digits[2 + 2 * sizeof (value) + 1];
        char* start = digits + sizeof (digits) - 1;
        *start = 0;

        do
        {
            *--start = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value != 0);

        *--start = 'x';
        *--start = '0';
        add (start);
    }

    /** A frame's number, right-aligned in three places as in the report. */
    void addIndex (int index) noexcept
    {
        char digits[] = "  0";

        for (int i = 2; i >= 0 && (index > 0 || i == 2); --i, index /= 10)
            digits[i] = (char) ('0' + index % 10);

        add (digits);
    }

    size_t getLength() const noexcept { return length; }

private:
    char* text;
    size_t size, length = 0;
};

// The report's room: a static buffer, since the stack of a crashed thread may be nearly used up
// and the heap's lock may be held. One report at a time; a second crashing thread waits for the
// end that the first one's report is followed by.
char reportText[128 * 1024];
std::atomic<bool> isReporting{ false };
} // namespace

size_t formatCrashFrame (const CrashFrame& frame, char* text, size_t size) noexcept
{
    TextBuffer line (text, size);
    const bool hasFile = frame.file != nullptr && *frame.file != 0;

    if (hasFile && (frame.symbol == nullptr || *frame.symbol == 0))
    {
        line.add (frame.file);
        line.add ("(+");
        line.addHex (frame.offset);
        line.add (") ");
    }
    else if (hasFile)
    {
        // The demangler's own buffer is the report's one allocation.
        int status = -1;
        char* demangled = abi::__cxa_demangle (frame.symbol, nullptr, nullptr, &status);
        line.add (status == 0 && demangled != nullptr ? demangled : frame.symbol);
        std::free (demangled);

        line.add ("+");
        line.addHex (frame.offset);
        line.add ("  (");
        line.add (frame.file);
        line.add (") ");
    }

    // Every frame ends with its address.
    line.add ("[");
    line.addHex ((std::uintptr_t) frame.address);
    line.add ("]");
    return line.getLength();
}

void installCrashHandler()
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // The first backtrace() loads the unwinder, which allocates: done here, not in a crash.
    void* frames[4];
    backtrace (frames, (int) std::size (frames));
#endif
    juce::SystemStats::setApplicationCrashHandler (crashHandler);
}

void crashHandler (void*)
{
    if (isReporting.exchange (true))
        for (;;)
            juce::Thread::sleep (1000);

    TextBuffer report (reportText, sizeof (reportText));
    report.add ("*** FATAL CRASH ***\n");

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // The app exports its symbols (-rdynamic), so that the frames of its own code carry names.
    void* frames[128];
    const auto count = backtrace (frames, (int) std::size (frames));

    for (int i = 0; i < count; ++i)
    {
        CrashFrame frame;
        frame.address = frames[i];
        Dl_info info{};

        if (dladdr (frames[i], &info) != 0)
        {
            frame.file = info.dli_fname;
            frame.symbol = info.dli_sname;
            const auto* from = info.dli_sname != nullptr ? info.dli_saddr : info.dli_fbase;
            frame.offset = (std::uintptr_t) frames[i] - (std::uintptr_t) from;
        }

        char line[1024];
        formatCrashFrame (frame, line, sizeof (line));
        report.addIndex (i);
        report.add (": ");
        report.add (line);
        report.add ("\n");
    }
#endif

    // The report carries no stamp: it is written while the process is dying.
    if (auto* logger = dynamic_cast<BoundedFileLogger*> (juce::Logger::getCurrentLogger()))
        logger->writeAtOnce (reportText, report.getLength());
    else if (juce::Logger::getCurrentLogger() != nullptr) // a test's or a tool's own
        juce::Logger::writeToLog (juce::String::fromUTF8 (reportText, (int) report.getLength()));
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    else
        (void) ! write (STDERR_FILENO, reportText, report.getLength()); // the debug output
#endif

    isReporting = false;
}

} // namespace glim
