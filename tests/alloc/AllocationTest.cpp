// The audio callback in steady running and with its queue full, and the JACK client's process
// callback with audio and MIDI ports: no heap allocation and no lock; the message thread's two
// ticks (the engine's 8 ms one, the shown editor's 16 ms one): no heap allocation; the crash
// report: no allocation and no lock of its own. Every allocation and mutex lock made on a thread
// while `watching` is set on it is counted.
#include "app/BoundedFileLogger.h"
#include "app/CrashReport.h"
#include "devices/JackAudioDeviceType.h"
#include "devices/JackMidiDevices.h"
#include "editor/AppEditor.h"
#include "engine/LaunchpadEngine.h"
#include "processor/AppProcessor.h"
#include "testing/JackStandIn.h"
#include "testing/JackTestServer.h"
#include "testing/MessageDispatch.h"
#include "testing/TestWindow.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

using namespace glim::testing_support;

extern "C"
{
    void* __real_malloc (size_t);
    void* __real_calloc (size_t, size_t);
    void* __real_realloc (void*, size_t);
    int __real_pthread_mutex_lock (pthread_mutex_t*);
}

namespace
{

struct Watch
{
    std::atomic<long> allocations{ 0 };
    std::atomic<long> locks{ 0 };
    std::array<std::atomic<pthread_mutex_t*>, 64> lockedMutexes{};
};

Watch watch;
thread_local bool watching = false;
void* volatile sink = nullptr;

void noteAllocation() noexcept
{
    if (watching)
        ++watch.allocations;
}

void* allocate (size_t size)
{
    noteAllocation();

    if (auto* p = __real_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment)
{
    noteAllocation();
    void* p = nullptr;

    if (posix_memalign (&p, std::max (sizeof (void*), (size_t) alignment), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();

    return p;
}

} // namespace

extern "C"
{
    void* __wrap_malloc (size_t size)
    {
        noteAllocation();
        return __real_malloc (size);
    }

    void* __wrap_calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __real_calloc (count, size);
    }

    void* __wrap_realloc (void* p, size_t size)
    {
        noteAllocation();
        return __real_realloc (p, size);
    }

    int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (watching)
        {
            const auto index = (size_t) watch.locks++;

            if (index < watch.lockedMutexes.size())
                watch.lockedMutexes[index] = mutex;
        }

        return __real_pthread_mutex_lock (mutex);
    }
}

void* operator new (size_t size)
{
    return allocate (size);
}
void* operator new[] (size_t size)
{
    return allocate (size);
}
void* operator new (size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __real_malloc (size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

namespace
{

/** Counts what the calling thread allocates and locks while it lives. */
class Watching
{
public:
    Watching()
    {
        watch.allocations = 0;
        watch.locks = 0;
        watching = true;
    }

    ~Watching() { watching = false; }

    long allocations() const { return watch.allocations.load(); }
    long locks() const { return watch.locks.load(); }

    /** Whether every recorded lock was of this mutex. */
    bool onlyLocked (pthread_mutex_t* mutex) const
    {
        const auto recorded = std::min ((size_t) watch.locks.load(), watch.lockedMutexes.size());

        for (size_t i = 0; i < recorded; ++i)
            if (watch.lockedMutexes[i].load() != mutex)
                return false;

        return true;
    }
};

/** Decaying sine notes over noise, with the loudness changing every so often. */
class MusicLikeSignal
{
public:
    explicit MusicLikeSignal (double rate)
        : sampleRate (rate)
    {
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (--untilNextNote <= 0)
                startNote();

            const auto tone = amplitude * std::sin (phase);
            phase = std::fmod (phase + increment, juce::MathConstants<float>::twoPi);
            amplitude *= decay;

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, loudness * (tone * (c == 0 ? 1.0f : 0.6f) + noise()));
        }
    }

private:
    void startNote()
    {
        phase = 0.0f;
        increment =
            (float) (juce::MathConstants<double>::twoPi * (80.0 + 1500.0 * random.nextDouble()) / sampleRate);
        amplitude = 0.2f + 0.8f * random.nextFloat();
        decay = (float) std::exp (-1.0 / (sampleRate * (0.03 + 0.4 * random.nextDouble())));
        untilNextNote = (int) (sampleRate * (0.05 + 0.3 * random.nextDouble()));

        // Now and then a new section: from silence to more than full scale.
        if (random.nextInt (6) == 0)
            loudness = std::array<float, 5>{ 0.0f, 0.05f, 0.3f, 1.0f, 2.5f }[(size_t) random.nextInt (5)];
    }

    float noise() { return 0.02f * (random.nextFloat() * 2.0f - 1.0f); }

    double sampleRate;
    juce::Random random{ 42 };
    float phase = 0.0f, increment = 0.0f, amplitude = 0.0f, decay = 1.0f, loudness = 1.0f;
    int untilNextNote = 0;
};

void setParameter (glim::AppProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

} // namespace

TEST (AudioCallbackResources, WatchSeesAllocationsAndLocks)
{
    // The counts below mean something only if each way of allocating is caught at all. The
    // pointers escape, so that the compiler cannot drop an allocation it sees unused.
    struct Case
    {
        const char* name;
        std::function<void()> allocate;
    };

    const Case cases[] = {
        { "operator new", [] { sink = std::make_unique<std::vector<int>> (100)->data(); } },
        { "malloc",
          []
          {
              juce::HeapBlock<float> block (100);
              sink = block.get();
          } },
        { "calloc",
          []
          {
              juce::HeapBlock<float> block (100, true);
              sink = block.get();
          } },
        { "realloc",
          []
          {
              juce::MidiBuffer midi;
              midi.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), 0);
              sink = &midi;
          } },
    };

    for (const auto& c : cases)
    {
        Watching w;
        c.allocate();
        EXPECT_GE (w.allocations(), 1) << c.name;
    }

    std::mutex mutex;
    Watching w;
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    EXPECT_EQ (w.locks(), 1);
    EXPECT_TRUE (w.onlyLocked (mutex.native_handle()));
}

TEST (AudioCallbackResources, BlocksAllocateNothingAndTakeNoLockEvenWithTheQueueFull)
{
    constexpr double rate = 44100.0;
    constexpr int maxBlock = 2048;

    glim::AppProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, maxBlock);
    processor.prepareToPlay (rate, maxBlock);

    juce::AudioBuffer<float> stereo (2, maxBlock), mono (1, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    std::vector<glim::LedMessage> window; // the window's persistent drain
    MusicLikeSignal signal (rate);

    long blocks = 0, allocations = 0, locks = 0, messages = 0;

    const auto runBlock = [&] (juce::AudioBuffer<float>& buffer, int numSamples, bool counted)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        signal.fill (buffer);

        if (counted)
        {
            Watching w;
            processor.processBlock (buffer, midi);
            allocations += w.allocations();
            locks += w.locks();
            ++blocks;
        }
        else
        {
            processor.processBlock (buffer, midi);
        }

        // The window drains every few blocks and keeps its vector.
        if (blocks % 3 == 0)
        {
            processor.takeOutgoing (window);
            messages += (long) window.size();
            window.clear();
        }
    };

    // Warm-up: the first frame, the layout select, the first drains.
    for (int i = 0; i < 50; ++i)
        runBlock (stereo, 256, false);

    const int blockSizes[] = { 64, 256, 441, 512, 2048 };
    int phase = 0;

    for (int style = 0; style < 5; ++style)
    {
        for (const auto monoSum : { false, true })
        {
            setParameter (processor, glim::ParamIds::meterStyle, (float) style);
            setParameter (processor, glim::ParamIds::monoSum, monoSum ? 1.0f : 0.0f);
            setParameter (processor, glim::ParamIds::orientation, (float) (phase % 4));
            setParameter (processor, glim::ParamIds::boostDb, phase % 3 == 0 ? 6.5f : 0.0f);
            setParameter (processor, glim::ParamIds::bounce, 80.0f + 10.0f * (float) phase);

            const auto blockSize = blockSizes[phase % 5];
            ++phase;

            for (int i = 0; i < 400; ++i)
            {
                // The window's and the editor's requests arrive now and then.
                if (i % 97 == 13)
                    processor.requestFullRepaint();
                if (i % 151 == 77)
                    processor.requestReset();

                if (i % 50 == 49)
                    runBlock (stereo, 0, true);
                else if (i % 40 < 5)
                    runBlock (mono, blockSize, true);
                else
                    runBlock (stereo, blockSize, true);
            }
        }
    }

    // The message thread takes nothing for a while (a busy dialog): every frame repaints every
    // pad until the queue is full, and the blocks after that drop what does not fit.
    long untakenMessages = 0;

    for (int i = 0; i < 300; ++i)
    {
        processor.requestFullRepaint();
        stereo.setSize (2, 1024, false, false, true);
        signal.fill (stereo);
        Watching w;
        processor.processBlock (stereo, midi);
        allocations += w.allocations();
        locks += w.locks();
        ++blocks;
    }

    processor.takeOutgoing (window);
    untakenMessages = (long) window.size();
    window.clear();

    // The virtual port's time: suspended blocks.
    processor.setSuspended (true);
    for (int i = 0; i < 100; ++i)
        runBlock (stereo, 512, true);

    EXPECT_GE (blocks, 4000);
    EXPECT_GT (messages, 1000); // the blocks did paint the pads
    EXPECT_GE (untakenMessages, (long) glim::AppProcessor::outgoingBytes / 7) << "the queue did not fill";
    EXPECT_EQ (allocations, 0) << "over " << blocks << " blocks";
    EXPECT_EQ (locks, 0) << "over " << blocks << " blocks";
}

//==============================================================================

namespace
{
/** Devices that take every message and keep none: the Launchpad output and the DAW port. */
class QuietDevices : public glim::MidiDevices
{
public:
    class QuietOutput : public Output
    {
    public:
        bool sendMessageNow (const juce::MidiMessage&) override
        {
            ++sent;
            return true;
        }
        long sent = 0;
    };

    class QuietInput : public Input
    {
    public:
        void start() override {}
        void stop() override {}
    };

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override
    {
        return { juce::MidiDeviceInfo ("Launchpad", "lp") };
    }
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override
    {
        return { juce::MidiDeviceInfo ("DAW Out", "daw") };
    }
    juce::String getLaunchpadOutputIdentifier() override { return launchpadIdentifier; }
    Output* getLaunchpadOutput() override { return &launchpad; }
    void setLaunchpadOutput (const juce::String&) override {}
    void reopenLaunchpadOutput() override {}
    void addChangeListener (juce::ChangeListener*) override {}
    void removeChangeListener (juce::ChangeListener*) override {}
    void addDeviceListListener (juce::ChangeListener*) override {}
    void removeDeviceListListener (juce::ChangeListener*) override {}
    std::unique_ptr<Input> openInput (const juce::String&, juce::MidiInputCallback&) override
    {
        return std::make_unique<QuietInput>();
    }
    std::unique_ptr<Output> openOutput (const juce::String&) override { return nullptr; }

    QuietOutput launchpad;

    // Stored, as every device layer keeps its choice: handing it out copies, never allocates.
    const juce::String launchpadIdentifier{ "lp" };
};

/** A DAW's meter message for a strip: channel pressure 0xD0, strip in the high nibble, level 0..12. */
juce::MidiMessage dawMeter (int strip, int level)
{
    return juce::MidiMessage::channelPressureChange (1, strip * 16 + level);
}
} // namespace

TEST (TickResources, EngineAndShownEditorTicksAllocateNothingInSteadyRunning)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 352; // an 8 ms tick's worth of audio

    QuietDevices devices;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    juce::TemporaryFile settingsFile (".mcu");
    juce::PropertiesFile settings (settingsFile.getFile(), options);
    settings.setValue (glim::LaunchpadEngine::dawPortNameKey, "DAW Out");

    glim::AppProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    glim::LaunchpadEngine engine (devices, &processor, &settings);
    engine.takeOverChosenOutput();

    glim::EditorServices services;
    services.devices = &devices;
    services.settings = &settings;
    services.dawPicture = [&engine] { return engine.getDawPicture(); };
    glim::AppEditor editor (processor, services);
    editor.setVisible (true);

    // Shown in a window that paints what it is asked to, as the app's window does (JUCE's own X11
    // window may grow its list of areas to paint when the display falls behind: not the tick's doing).
    TestWindow window (editor);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    MusicLikeSignal signal (rate);
    long engineTicks = 0, editorTicks = 0, engineAllocations = 0, editorAllocations = 0;

    // The ticks as the app runs them: audio blocks between them, the window painting after them.
    const auto run = [&] (int ticks, bool counted, bool dawMode)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // The engine logs its message rate once every so many ticks (a log line, made outside
            // steady running's budget): those ticks are not counted.
            const auto rateLineTick = engine.ticksUntilRateLine() == 1;

            if (dawMode)
            {
                for (int strip = 0; strip < 8; ++strip)
                    engine.handleIncomingMidiMessage (nullptr, dawMeter (strip, (i * 3 + strip * 5) % 13));
            }
            else
            {
                signal.fill (buffer);
                processor.processBlock (buffer, midi);
            }

            {
                Watching w;
                engine.tick();

                if (counted && ! rateLineTick)
                    engineAllocations += w.allocations();
            }

            ++engineTicks;

            if (i % 2 == 1)
            {
                {
                    Watching w;
                    editor.timerCallback();

                    if (counted)
                    {
                        editorAllocations += w.allocations();
                        ++editorTicks;
                    }
                }

                window.flush();
                dispatchMessagesFor (5);
            }
        }
    };

    for (const auto dawMode : { false, true })
    {
        processor.parameters.getParameterAsValue (glim::ParamIds::mode) = dawMode ? 1 : 0;

        for (int style = 0; style < 5; ++style)
        {
            setParameter (processor, glim::ParamIds::meterStyle, (float) style);
            run (60, false, dawMode); // warm-up: the mode switch, the port, the first pictures
            run (200, true, dawMode);
        }
    }

    EXPECT_GT (devices.launchpad.sent, 500) << "the ticks did drive the pads";
    EXPECT_GE (editorTicks, 1000);
    EXPECT_EQ (engineAllocations, 0) << "over " << engineTicks << " engine ticks";
    EXPECT_EQ (editorAllocations, 0) << "over " << editorTicks << " editor ticks";
}

namespace
{
/** First and last on the JACK client's process callback: turns the watch on for the cycles in
    between, on JACK's thread, while armed. */
struct CycleWatch : public glim::JackClient::Processor
{
    explicit CycleWatch (bool startsTheCycleToUse)
        : startsTheCycle (startsTheCycleToUse)
    {
    }

    void process (uint32_t) noexcept override
    {
        if (! startsTheCycle)
        {
            watching = false;
            return;
        }

        watching = armed.load();

        if (watching)
            watchedCycles.fetch_add (1);
    }

    const bool startsTheCycle;
    static inline std::atomic<bool> armed{ false };
    static inline std::atomic<int> watchedCycles{ 0 };
};

/** Touches every buffer it is given, like the app's processor does. */
struct BufferToucher : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int frames,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        float peak = 0.0f;

        for (int c = 0; c < numInputs; ++c)
            peak = std::max (peak, juce::FloatVectorOperations::findMaximum (inputs[c], frames));

        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], frames);

        lastPeak.store (peak);
        calls.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<float> lastPeak{ 0.0f };
    std::atomic<int> calls{ 0 };
};
} // namespace

TEST (JackCycleResources, TheProcessCallbackAllocatesNothingAndTakesNoLock)
{
    glim::JackTestServer server;

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    CycleWatch first (true), last (false);
    glim::JackClient client ("Glimmerbar");
    ASSERT_TRUE (client.isRunning());
    client.addProcessor (first);

    // Audio in and out, a MIDI output with messages flowing and a MIDI input receiving.
    glim::JackStandIn devices ({ "Stand-in", "in", "out", 2 });
    devices.setTonePeak (0.5f);
    glim::JackMidiDevices midi (client);
    glim::JackAudioDeviceType type (client);
    type.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> audio (type.createDevice ("system", "Stand-in"));
    ASSERT_NE (audio, nullptr);
    ASSERT_EQ (audio->open (0b11, 0b11, 48000.0, 256), "");
    BufferToucher toucher;
    audio->start (&toucher);
    client.addProcessor (last);

    struct Received : public juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
        {
            count.fetch_add (1);
        }
        std::atomic<int> count{ 0 };
    } received;

    auto input = midi.openInput ("Stand-in:out", received);
    ASSERT_NE (input, nullptr);
    input->start();
    midi.setLaunchpadOutput ("Stand-in:in");
    ASSERT_NE (midi.getLaunchpadOutput(), nullptr);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return toucher.lastPeak.load() > 0.4f; }));

    // Messages to a new connection wait until it has settled: the watched cycles come after that.
    ASSERT_TRUE (midi.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage (0xB0, 0, 0)));
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! devices.takeReceived().empty(); }));

    watch.allocations = 0;
    watch.locks = 0;
    CycleWatch::armed.store (true);

    for (int i = 0; i < 60; ++i)
    {
        midi.getLaunchpadOutput()->sendMessageNow (juce::MidiMessage::noteOn (1, i % 64, (juce::uint8) 60));
        devices.send ({ 0xD0, (uint8_t) (i % 16) });
        dispatchMessagesFor (6);
    }

    CycleWatch::armed.store (false);
    dispatchMessagesFor (20);

    EXPECT_GT (CycleWatch::watchedCycles.load(), 30);
    EXPECT_GT (received.count.load(), 30);
    EXPECT_GE (devices.takeReceived().size(), 30u);
    EXPECT_EQ (watch.allocations.load(), 0);
    EXPECT_EQ (watch.locks.load(), 0);

    input.reset();
    audio->close();
    client.removeProcessor (last);
    client.removeProcessor (first);
}

TEST (CrashReport, AllocatesNothingAndTakesNoLockOfItsOwn)
{
    // It runs inside a fatal signal, where the crashed thread may hold the allocator's lock or the
    // log's. (The C++ runtime's demangler allocates out of this count's sight: the one allocation
    // that names the frames.)
    const auto file = juce::File::createTempFile (".log");
    glim::BoundedFileLogger logger (file, "=== started ===");
    juce::Logger::setCurrentLogger (&logger);
    long allocations = 0, locks = 0;
    {
        Watching w;
        glim::crashHandler (nullptr);
        allocations = w.allocations();
        locks = w.locks();
    }
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_TRUE (file.loadFileAsString().contains ("*** FATAL CRASH ***\n  0: "));
    file.deleteFile();
}
