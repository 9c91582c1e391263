#include "ScenarioWorld.h"

#include "core/ProductInfo.h"
#include "editor/AppEditor.h"

#include <utility>

namespace
{
// The app's DAW-mode settings file name suffix; says "mcu", as the file has always been named.
constexpr const char* dawSettingsSuffix = ".mcu";

/** appLog lines start with "HH:MM:SS.mmm  "; the MCU traffic lines have no stamp. */
bool hasLogStamp (const juce::String& line)
{
    if (line.length() < 14)
        return false;

    for (int i = 0; i < 14; ++i)
    {
        const auto c = line[i];
        const bool ok = (i == 2 || i == 5)     ? c == ':'
                        : i == 8               ? c == '.'
                        : (i == 12 || i == 13) ? c == ' '
                                               : juce::CharacterFunctions::isDigit (c);
        if (! ok)
            return false;
    }

    return true;
}

juce::String hexBytes (const juce::MidiMessage& message)
{
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize(), 1).toUpperCase();
}
} // namespace

//==============================================================================
/** Prints every log line, without the application log's time stamp. */
class ScenarioWorld::CapturingLogger : public juce::Logger
{
public:
    explicit CapturingLogger (const PrintFunction& printToUse)
        : print (printToUse)
    {
    }

    void logMessage (const juce::String& message) override
    {
        for (const auto& line : juce::StringArray::fromLines (message))
            print ("log: " + (hasLogStamp (line) ? line.substring (14) : line));
    }

private:
    const PrintFunction& print;
};

//==============================================================================
ScenarioWorld::ScenarioWorld (PrintFunction printToUse)
    : print (std::move (printToUse))
    , logger (std::make_unique<CapturingLogger> (print))
{
    juce::Logger::setCurrentLogger (logger.get());

    auto options = juce::PropertiesFile::Options();
    options.applicationName = glim::ProductInfo::storageName;
    options.filenameSuffix = dawSettingsSuffix;
    options.doNotSave = true;
    dawSettings = std::make_unique<juce::PropertiesFile> (juce::File(), options);

    devices.onReceived = [this] (const juce::String& id, const juce::MidiMessage& message)
    { print (id + " <- " + hexBytes (message)); };

    prepare (sampleRate);

    engine = std::make_unique<glim::LaunchpadEngine> (launchpadDevices, &processor, dawSettings.get(),
                                                      [this] { return clockMs.load(); });
    devices.addChangeListener (engine.get());
}

ScenarioWorld::~ScenarioWorld()
{
    editor.reset();
    devices.removeChangeListener (engine.get());
    engine.reset();
    devices.onReceived = nullptr;
    juce::Logger::setCurrentLogger (nullptr);
}

//==============================================================================
void ScenarioWorld::tick (int count)
{
    for (int i = 0; i < count; ++i)
    {
        clockMs.store (clockMs.load() + tickMs);

        // After the window's shut-down its timer no longer runs: time passes, nothing ticks.
        if (! timerRunning)
            continue;

        print ("tick " + juce::String (++ticksRun));
        engine->tick();
    }
}

void ScenarioWorld::advanceClock (double milliseconds)
{
    clockMs.store (clockMs.load() + milliseconds);
}

void ScenarioWorld::prepare (double rate)
{
    sampleRate = rate;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

void ScenarioWorld::processAudio (int blocks, int frames, float left, std::optional<float> right)
{
    juce::AudioBuffer<float> buffer (right.has_value() ? 2 : 1, frames);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        // The processor leaves the buffer silent, so it is filled again for every block.
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, frames);

        if (right.has_value())
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), *right, frames);

        processor.processBlock (buffer, midi);
    }
}

glim::LedFrame ScenarioWorld::appPicture() const
{
    // After shut-down the app leaves the device dark; otherwise the active source's picture.
    glim::LedFrame dark;
    dark.fill (glim::LedColour::off);

    if (engine->hasShutDown())
        return dark;

    return engine->isDawMode() ? engine->getDawDevicePicture() : processor.getDevicePicture();
}

void ScenarioWorld::openEditor()
{
    // Like the window: the editor is made directly, so the processor does not hold it as its
    // active editor, and it is given the devices, the settings and the DAW picture.
    glim::EditorServices services;
    services.devices = &devices;
    services.settings = dawSettings.get();
    services.dawPicture = [this] { return engine->getDawPicture(); };
    editor = std::make_unique<glim::AppEditor> (processor, std::move (services));
}

void ScenarioWorld::closeEditor()
{
    editor.reset();
}

void ScenarioWorld::quit()
{
    timerRunning = false;
    engine->shutdown();
}
