#include "app/QuitSignalWatcher.h"

#include <atomic>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <csignal>
#endif

namespace glim
{

namespace
{
std::atomic<bool> quitRequested{ false };
std::atomic<int> quitSignalsReceived{ 0 };

// The watcher's wake signal while it exists: firing it is safe in a signal handler (a lock-free
// exchange and a semaphore post).
std::atomic<WakeSignal*> quitWake{ nullptr };

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
const int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

extern "C" void onQuitSignal (int signalNumber)
{
    if (quitSignalsReceived.fetch_add (1) > 0)
    {
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
        return;
    }

    quitRequested.store (true);

    if (auto* wake = quitWake.load())
        wake->fire();
}

void installHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : quitSignals)
        sigaction (signalNumber, &action, nullptr);
}
#else
void installHandlers() {}
#endif
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> onQuitRequestedToUse)
    : onQuitRequested (std::move (onQuitRequestedToUse))
{
    installHandlers();
    wake.addListener (this);
    wake.arm();
    quitWake.store (&wake);

    // A signal that came before the watcher was in place.
    if (quitRequested.load())
        wake.fire();
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    quitWake.store (nullptr);
    wake.removeListener (this);
}

void QuitSignalWatcher::wakeSignalled()
{
    if (quitRequested.exchange (false) && onQuitRequested)
        onQuitRequested();

    wake.arm();
}

} // namespace glim
