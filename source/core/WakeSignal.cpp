#include "core/WakeSignal.h"

#if JUCE_WINDOWS
#include <windows.h>
#elif JUCE_MAC || JUCE_IOS
#include <dispatch/dispatch.h>
#else
#include <cerrno>
#include <semaphore.h>
#endif

namespace glim
{

// The platform's counting semaphore: its release is a single system call that never blocks, the
// accepted way to wake another thread from a real-time one (a mutex and condition could block).
#if JUCE_WINDOWS
struct WakeSignal::Semaphore
{
    Semaphore()
        : handle (CreateSemaphoreW (nullptr, 0, 1 << 30, nullptr))
    {
    }
    ~Semaphore() { CloseHandle (handle); }
    void release() noexcept { ReleaseSemaphore (handle, 1, nullptr); }
    void acquire() noexcept { WaitForSingleObject (handle, INFINITE); }
    HANDLE handle;
};
#elif JUCE_MAC || JUCE_IOS
struct WakeSignal::Semaphore
{
    Semaphore()
        : handle (dispatch_semaphore_create (0))
    {
    }
    ~Semaphore() { dispatch_release (handle); }
    void release() noexcept { dispatch_semaphore_signal (handle); }
    void acquire() noexcept { dispatch_semaphore_wait (handle, DISPATCH_TIME_FOREVER); }
    dispatch_semaphore_t handle;
};
#else
struct WakeSignal::Semaphore
{
    Semaphore() { sem_init (&handle, 0, 0); }
    ~Semaphore() { sem_destroy (&handle); }
    void release() noexcept { sem_post (&handle); }

    void acquire() noexcept
    {
        while (sem_wait (&handle) != 0 && errno == EINTR)
        {
        }
    }

    sem_t handle;
};
#endif

WakeSignal::WakeSignal()
    : juce::Thread ("Wake signal")
    , semaphore (std::make_unique<Semaphore>())
{
    startThread();
}

WakeSignal::~WakeSignal()
{
    signalThreadShouldExit();
    semaphore->release();
    stopThread (-1);
    cancelPendingUpdate();
}

void WakeSignal::fire() noexcept
{
    // A plain load first: while nobody waits, firing costs no locked write.
    if (armed.load() && armed.exchange (false))
        semaphore->release();
}

void WakeSignal::run()
{
    while (! threadShouldExit())
    {
        semaphore->acquire();

        if (! threadShouldExit())
            triggerAsyncUpdate();
    }
}

void WakeSignal::handleAsyncUpdate()
{
    listeners.call ([] (Listener& listener) { listener.wakeSignalled(); });
}

} // namespace glim
