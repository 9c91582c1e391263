#include "app/QuitSignalWatcher.h"

#include <atomic>
#include <thread>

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

// Handlers between their load of quitWake and their last use of it: the watcher's destructor
// waits for them before the wake signal goes.
std::atomic<int> handlersUsingWake{ 0 };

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

    handlersUsingWake.fetch_add (1);

    if (auto* wake = quitWake.load())
        wake->fire();

    handlersUsingWake.fetch_sub (1);
}

void setHandlers (void (*handler) (int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    // Other threads' system calls (libjack's reads) carry on after the handler instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : quitSignals)
        sigaction (signalNumber, &action, nullptr);
}

void installHandlers()
{
    setHandlers (onQuitSignal);
}

void restoreDefaults()
{
    setHandlers (SIG_DFL);
}
#else
void installHandlers() {}
void restoreDefaults() {}
#endif
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> onQuitRequestedToUse)
    : onQuitRequested (std::move (onQuitRequestedToUse))
{
    // A watcher of its own counts from nothing (the handlers are not in place yet).
    quitRequested = false;
    quitSignalsReceived = 0;

    installHandlers();
    wake.addListener (this);
    wake.arm();
    quitWake.store (&wake);

    // A signal between the handlers' installation and the line above.
    if (quitRequested.load())
        wake.fire();
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    // From here on a signal ends the process at once, as if the app had never caught it.
    restoreDefaults();
    quitWake.store (nullptr);

    // A handler that loaded the wake signal before the line above may still be firing it.
    while (handlersUsingWake.load() > 0)
        std::this_thread::yield();

    wake.removeListener (this);
}

void QuitSignalWatcher::wakeSignalled()
{
    if (quitRequested.exchange (false) && onQuitRequested)
        onQuitRequested();

    wake.arm();
}

} // namespace glim
