#include "devices/JackClient.h"

#include "core/LogLine.h"

#include <jack/jack.h>

#include <thread>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace glim
{

namespace
{
// libjack reports a missing server on stderr; the log says the same once.
void ignoreJackMessage (const char*) {}
} // namespace

JackClient::JackClient (const juce::String& requestedNameToUse)
    : requestedName (requestedNameToUse)
{
    for (auto& slot : processors)
        slot.store (nullptr);

    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
    callbackWake.addListener (this);

    if (! open())
        startTimer (serverRetryMilliseconds);
}

JackClient::~JackClient()
{
    stopTimer();
    callbackWake.removeListener (this);
    close();
}

bool JackClient::open()
{
    jack_status_t status{};
    auto* opened = jack_client_open (requestedName.toRawUTF8(), JackNoStartServer, &status);

    if (opened == nullptr)
        return false;

    serverGone.store (false);
    jack_set_process_callback (opened, processCallback, this);
    jack_on_shutdown (opened, shutdownCallback, this);
    jack_set_buffer_size_callback (opened, bufferSizeCallback, this);
    jack_set_sample_rate_callback (opened, sampleRateCallback, this);
    jack_set_port_registration_callback (opened, portRegistrationCallback, this);
    jack_set_port_connect_callback (opened, portConnectCallback, this);
    jack_set_xrun_callback (opened, xrunCallback, this);
    callbackWake.arm();

    // No cycle runs before the activation.
    processHandle.store (opened);
    cycleBefore = false;

    if (jack_activate (opened) != 0)
    {
        jack_client_close (opened);
        return false;
    }

    client = opened;
    name = juce::String (juce::CharPointer_UTF8 (jack_get_client_name (client)));
    return true;
}

void JackClient::close()
{
    if (client == nullptr)
        return;

    if (! serverGone.load())
        jack_deactivate (client);

    // The server no longer waits for a running cycle to end when it has gone: libjack cancels the
    // real-time thread wherever it is, and a part may hold a lock there (JUCE's audio callback
    // does). So no later cycle enters the parts, and a running one ends first.
    processHandle.store (nullptr);
    waitForRunningCycle();

    // A client whose server went away is closed too: libjack keeps its threads and memory until
    // then, and a new client of the same name may not open beside it.
    jack_client_close (client);
    client = nullptr;
    name.clear();
}

juce::String JackClient::findPipeWireSocket()
{
    // Where PipeWire's clients look for it, in its order.
    juce::String folder;

    for (const auto* variable : { "PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE" })
    {
        folder = juce::SystemStats::getEnvironmentVariable (variable, {});

        if (folder.isNotEmpty())
            break;
    }

    const auto remote = juce::SystemStats::getEnvironmentVariable ("PIPEWIRE_REMOTE", "pipewire-0");

    if (folder.isEmpty() || remote.isEmpty())
        return {};

#if JUCE_WINDOWS
    return {};
#else
    const auto socket =
        juce::File::isAbsolutePath (remote) ? juce::File (remote) : juce::File (folder).getChildFile (remote);

    // juce::File takes a socket for a folder (it tests the folder bit alone).
    struct stat info;
    const auto isSocket =
        ::stat (socket.getFullPathName().toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode);
    return isSocket ? socket.getFullPathName() : juce::String();
#endif
}

juce::String JackClient::describeUnreachedPipeWire (const juce::String& programName)
{
    const auto socket = findPipeWireSocket();

    if (socket.isEmpty())
        return {};

    return "JACK: no server answers, but PipeWire runs here (" + socket + "): start through PipeWire's "
           + "JACK interface, \"pw-jack " + programName.toLowerCase()
           + "\", or make pipewire-jack's libjack the system's, to reach its JACK ports";
}

bool JackClient::isRunning() const noexcept
{
    return client != nullptr && ! serverGone.load();
}

juce::String JackClient::getName() const
{
    return isRunning() ? name : juce::String();
}

int JackClient::getBufferSize() const noexcept
{
    return isRunning() ? (int) jack_get_buffer_size (client) : 0;
}

double JackClient::getSampleRate() const noexcept
{
    return isRunning() ? (double) jack_get_sample_rate (client) : 0.0;
}

void JackClient::addProcessor (Processor& processor)
{
    for (auto& slot : processors)
    {
        Processor* empty = nullptr;

        if (slot.compare_exchange_strong (empty, &processor))
            return;
    }

    jassertfalse; // more parts than slots
}

void JackClient::removeProcessor (Processor& processor)
{
    for (auto& slot : processors)
    {
        Processor* expected = &processor;
        slot.compare_exchange_strong (expected, nullptr);
    }

    waitForRunningCycle();
}

bool JackClient::waitForRunningCycle() const
{
    // A cycle counts itself begun before it reads a slot: one that read a slot before it was
    // emptied has a number up to this one. The wait does not give up when the server goes: its
    // last cycle may still be running on JACK's thread.
    const auto begun = cyclesBegun.load();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (cyclesEnded.load() < begun)
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > cycleWaitLimitMilliseconds)
            return false;

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    return true;
}

void JackClient::timerCallback()
{
    if (client != nullptr && serverGone.load())
    {
        close();
        appLog ("JACK: the server went away; looking for it every "
                + juce::String (serverRetryMilliseconds / 1000) + " s");
        startTimer (serverRetryMilliseconds);
        listeners.call ([] (Listener& l) { l.jackServerGone(); });
        return;
    }

    if (! open())
        return;

    stopTimer();
    appLog ("JACK: " + juce::String (everOpened ? "the server is back" : "server found") + ", client \""
            + getName() + "\"");
    everOpened = true;
    graphChanged.store (false);
    formatChanged.store (false);
    listeners.call ([] (Listener& l) { l.jackServerStarted(); });
}

void JackClient::wakeSignalled()
{
    if (client == nullptr)
        return;

    if (serverGone.load())
    {
        if (isTimerRunning())
            return;

        // The dead client is closed a moment later, not now: libjack's notification thread may
        // still be taking the server's last notifications, holding libjack's own lock while it
        // does, and closing the client cancels that thread wherever it is: the lock would stay
        // held, and the close would wait for it for good. Meanwhile the parts see no cycle.
        processHandle.store (nullptr);
        everOpened = true;
        startTimer (deadClientCloseMilliseconds);
        return;
    }

    // Armed again first, so that a change during the listeners' calls wakes them once more.
    callbackWake.arm();

    if (formatChanged.exchange (false))
        listeners.call ([] (Listener& l) { l.jackFormatChanged(); });

    if (graphChanged.exchange (false))
        listeners.call ([] (Listener& l) { l.jackGraphChanged(); });
}

int JackClient::processCallback (uint32_t frames, void* context) noexcept
{
    auto& self = *static_cast<JackClient*> (context);
    self.cyclesBegun.fetch_add (1);

    // None once the client is on its way out (see close()).
    if (auto* handle = self.processHandle.load())
    {
        // PipeWire skips cycles of a graph that runs late without telling its JACK clients of an
        // xrun.
        const auto start = jack_last_frame_time (handle);

        if (self.cycleBefore && start != self.nextCycleStart)
            self.lateCycles.fetch_add (1);

        self.cycleBefore = true;
        self.nextCycleStart = start + frames;

        for (auto& slot : self.processors)
            if (auto* processor = slot.load())
                processor->process (frames);
    }

    self.cyclesEnded.fetch_add (1);
    return 0;
}

void JackClient::shutdownCallback (void* context)
{
    // Possibly in a signal handler's context: atomics and the wake signal's semaphore only.
    auto& self = *static_cast<JackClient*> (context);
    self.serverGone.store (true);
    self.callbackWake.fire();
}

int JackClient::xrunCallback (void* context)
{
    // jackd calls it on a thread of its own, PipeWire on the process thread.
    static_cast<JackClient*> (context)->lateCycles.fetch_add (1);
    return 0;
}

int JackClient::bufferSizeCallback (uint32_t, void* context)
{
    auto& self = *static_cast<JackClient*> (context);
    self.formatChanged.store (true);
    self.callbackWake.fire();
    return 0;
}

int JackClient::sampleRateCallback (uint32_t, void* context)
{
    return bufferSizeCallback (0, context);
}

void JackClient::portRegistrationCallback (uint32_t, int, void* context)
{
    auto& self = *static_cast<JackClient*> (context);
    self.graphChanged.store (true);
    self.callbackWake.fire();
}

void JackClient::portConnectCallback (uint32_t, uint32_t, int, void* context)
{
    portRegistrationCallback (0, 0, context);
}

} // namespace glim
