/*
 * Turns each audio block into Launchpad LED messages and silences the audio. processBlock syncs
 * the parameters, boosts and optionally mono-sums the first two channels, feeds them to the meter,
 * clears the buffer and then composes the frame. compose writes the layout select, a reset or the
 * grid's diff into blockMessages, and handOver pushes them into the outgoing ring and fires the
 * wake signal; takeOutgoing drains that ring on the message thread. Apart from the parameters, the
 * message thread steers the audio thread only through the suspended, resendAll and resetRequested
 * flags. State is saved as the parameter tree's XML and loaded value by value, each checked
 * against its parameter's range.
 */
#include "processor/AppProcessor.h"

#include "core/MeterSettings.h"
#include "core/ProductInfo.h"
#include "core/SavedXmlCheck.h"
#include "editor/AppEditor.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

namespace glim
{

namespace
{
constexpr float ceilingDb = 12.0f;

// The span of the meter narrows as "Bounce" rises: 44 dB at 80, 35.4 dB at 100.
float floorForBounce (float bounce)
{
    // Worked values: bounce 80 gives a floor of 12 - 44 = -32 dB, 100 gives 12 - 35.4 = -23.4 dB,
    // and 175 (the top of the knob) gives 12 - 3.15 = 8.85 dB.
    return ceilingDb - (44.0f - (bounce - 80.0f) * 0.43f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout AppProcessor::createParameterLayout()
{
    using namespace juce;
    AudioProcessorValueTreeState::ParameterLayout layout;

    // Copies any sequence of C strings into a StringArray in order, so a choice index is the index
    // into the names table it came from.
    const auto choices = [] (const auto& names)
    {
        StringArray result;

        for (const auto* name : names)
            result.add (name);

        return result;
    };

    // The stored choice index is compared against MeterMode::daw by isDawModeChosen, so the names
    // table must keep audio first and daw second.
    layout.add (std::make_unique<AudioParameterChoice> (
        ParameterID{ ParamIds::mode, 1 }, "Mode", choices (MeterSettings::modeNames), MeterMode::audio));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID{ ParamIds::meterStyle, 1 }, "Meter Style",
                                                        choices (MeterSettings::styleNames),
                                                        MeterStyle::center));
    layout.add (
        std::make_unique<AudioParameterBool> (ParameterID{ ParamIds::monoSum, 1 }, "Mono Sum", false));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID{ ParamIds::orientation, 1 },
                                                        "Orientation",
                                                        choices (MeterSettings::orientationNames), 0));
    layout.add (std::make_unique<AudioParameterFloat> (
        ParameterID{ ParamIds::boostDb, 1 }, "Boost (dB)",
        NormalisableRange<float> (MeterSettings::minBoostDb, MeterSettings::maxBoostDb,
                                  MeterSettings::boostStepDb, 1.0f, false),
        MeterSettings::minBoostDb));
    // Bounce runs from 80 to 175 in whole steps, the span floorForBounce is defined over.
    layout.add (std::make_unique<AudioParameterFloat> (
        ParameterID{ ParamIds::bounce, 1 }, "Bounce",
        NormalisableRange<float> (80.0f, 175.0f, 1.0f, 1.0f, false), 100.0f));
    return layout;
}

// The raw value pointers can be looked up in the initialiser list because parameters is declared
// before them in the class; reordering those members would read an unbuilt tree.
AppProcessor::AppProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "Parameters", createParameterLayout())
    , modeValue (parameters.getRawParameterValue (ParamIds::mode))
    , styleValue (parameters.getRawParameterValue (ParamIds::meterStyle))
    , monoValue (parameters.getRawParameterValue (ParamIds::monoSum))
    , orientationValue (parameters.getRawParameterValue (ParamIds::orientation))
    , boostValue (parameters.getRawParameterValue (ParamIds::boostDb))
    , bounceValue (parameters.getRawParameterValue (ParamIds::bounce))
{
    grid.frameRate = 60.0f;
    // Not dead though prepareToPlay sets the range again: the editor paints the meter with this
    // range until audio runs (and its tests paint a processor never prepared).
    meter.setRange (-23.0f, ceilingDb);
    trail.stepMs = 100.0f;
    trail.spanMs = 400.0f;

    // Room for a layout select and 64 pad changes, so the block list never grows while running.
    blockMessages.ensureSize (2048);

    // Every parameter with an ID gets this listener, so any change fires the wake signal; the
    // destructor removes exactly the same set.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            parameters.addParameterListener (withId->paramID, this);
}

AppProcessor::~AppProcessor()
{
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            parameters.removeParameterListener (withId->paramID, this);
}

void AppProcessor::parameterChanged (const juce::String&, float)
{
    // Called on the thread that changed the value, which may be the audio thread.
    wakeSignal.fire();
}

const juce::String AppProcessor::getName() const
{
    return ProductInfo::title;
}

// The block size is ignored. Syncing here applies style, orientation and range before the first
// block, so the editor sees them even before audio runs.
void AppProcessor::prepareToPlay (double sampleRate, int)
{
    meter.setSampleRate (sampleRate);
    syncParameters();
}

void AppProcessor::releaseResources() {}

// Each setting is applied only when it differs from the last one applied. The -1 starting values
// match no style, orientation or bounce, so the first call applies them all.
void AppProcessor::syncParameters()
{
    const auto style = (int) styleValue->load();

    if (style != lastStyle)
    {
        meter.setReleaseMs (300.0f);

        // The trail is cleared only when entering or leaving the Butterfly style, not when
        // switching between two other styles.
        if (style == MeterStyle::butterfly || lastStyle == MeterStyle::butterfly)
            trail.reset();

        lastStyle = style;
    }

    const auto orientation = (int) orientationValue->load();

    if (orientation != lastOrientation)
    {
        meter.setOrientation (orientation);
        lastOrientation = orientation;
    }

    boostDb = boostValue->load();

    const auto bounce = bounceValue->load();

    // A NaN on either side counts as a change.
    if (! juce::exactlyEqual (bounce, lastBounce))
    {
        meter.setRange (floorForBounce (bounce), ceilingDb);
        lastBounce = bounce;
    }
}

// The order matters: boost and mono sum change the samples before they are measured, and the
// buffer is cleared only after measuring, so the output is always silent.
void AppProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // The processor never adds events to the host's buffer: clearing it up front covers every
    // path out of this block.
    midiMessages.clear();

    // A suspended block neither syncs parameters nor queues messages, so the flags it would
    // consume stay pending until it resumes.
    if (suspended.load())
    {
        buffer.clear();
        return;
    }

    syncParameters();

    // A mono input yields one measured channel, and mixToMono then leaves it alone.
    const auto measured = std::min (buffer.getNumChannels(), 2);
    applyBoost (buffer, measured);

    const auto mono = monoValue->load() > 0.5f;

    if (mono)
        mixToMono (buffer, measured);

    measure (buffer, measured);
    buffer.clear();
    compose (buffer.getNumSamples(), measured, mono);
}

void AppProcessor::applyBoost (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    if (boostDb > 0.0f && ! buffer.hasBeenCleared())
    {
        // For example, 6 dB gives a gain of 10^0.3, about 1.995; a boost of 0 or less skips the
        // multiply.
        const auto gain = std::pow (10.0f, boostDb / 20.0f);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gain, buffer.getNumSamples());
    }
}

void AppProcessor::mixToMono (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    // Averages the pair in place only when exactly two channels are measured; a cleared buffer is
    // skipped as all zeros.
    if (channels != 2 || buffer.hasBeenCleared())
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        left[i] = right[i] = (left[i] + right[i]) * 0.5f;
}

void AppProcessor::measure (const juce::AudioBuffer<float>& buffer, int channels)
{
    if (buffer.getNumSamples() <= 0)
        return;

    for (int c = 0; c < channels; ++c)
        meter.processChannel (c, buffer.getReadPointer (c), buffer.getNumSamples());
}

void AppProcessor::compose (int numSamples, int channels, bool mono)
{
    // The trail advances only in the Butterfly style, by the block's duration at the current
    // sample rate.
    if (lastStyle == MeterStyle::butterfly)
        trail.advance (meter, getSampleRate(), numSamples);

    blockMessages.clear();

    // The layout select goes with the first block, into an empty queue: it always fits.
    if (layoutSelectPending)
    {
        grid.appendLayoutSelect (blockMessages);
        layoutSelectPending = false;
    }

    // A plain load first: the exchange's locked write is paid only when a request is there.
    if (resetRequested.load() && resetRequested.exchange (false))
    {
        grid.appendReset (blockMessages);
        handOver (true);
        return;
    }

    if (resendAll.load() && resendAll.exchange (false))
        grid.invalidate();

    if (grid.shouldRenderFrame (getSampleRate(), numSamples))
    {
        MeterLayout::render (grid.current, lastStyle, meter, trail, lastOrientation, channels, mono);
        grid.diff (blockMessages);
    }

    handOver (false);
}

void AppProcessor::handOver (bool resets) noexcept
{
    // An empty block leaves the ring alone and fires nothing, so an unchanged picture wakes
    // nobody.
    if (blockMessages.isEmpty())
        return;

    const bool allQueued = outgoing.pushAll (blockMessages);
    // The wake fires even when only part of the block fit, so the reader drains what did get in.
    wakeSignal.fire();

    if (allQueued)
        return;

    // The message thread has left the queue untaken for long (a busy dialog, a slow device
    // scan): the rest of the block is dropped, and whatever it carried is asked for again.
    if (resets)
        resetRequested.store (true);

    resendAll.store (true);
}

void AppProcessor::takeOutgoing (std::vector<LedMessage>& into)
{
    // Room for a full queue, given on this thread: the audio thread never allocates for it.
    constexpr auto mostMessages = outgoingBytes / 4;

    if (into.capacity() < mostMessages)
        into.reserve (mostMessages);

    into.clear();
    uint8_t bytes[MidiMessageRing::maxMessageSize];

    // peek copies the oldest message and returns its size, 0 once the ring is empty; each message
    // is popped only after it has been copied.
    for (size_t size; (size = outgoing.peek (bytes)) > 0; outgoing.pop())
        into.push_back (LedMessage::fromData (bytes, (int) size));
}

void AppProcessor::setSuspended (bool shouldBeSuspended)
{
    suspended.store (shouldBeSuspended);
}

void AppProcessor::requestFullRepaint()
{
    resendAll.store (true);
}

bool AppProcessor::isDawModeChosen() const
{
    // The choice parameter's raw value is its index stored as a float, so truncating it recovers
    // the index.
    return (int) modeValue->load() == MeterMode::daw;
}

int AppProcessor::getOrientation() const
{
    return (int) orientationValue->load();
}

double AppProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool AppProcessor::acceptsMidi() const
{
    return false;
}
bool AppProcessor::producesMidi() const
{
    return true;
}
juce::AudioProcessorEditor* AppProcessor::createEditor()
{
    return new AppEditor (*this);
}
bool AppProcessor::hasEditor() const
{
    return true;
}
int AppProcessor::getNumPrograms()
{
    return 1;
}
int AppProcessor::getCurrentProgram()
{
    return 0;
}
void AppProcessor::setCurrentProgram (int) {}
const juce::String AppProcessor::getProgramName (int)
{
    return {};
}
void AppProcessor::changeProgramName (int, const juce::String&) {}

void AppProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // If the tree cannot be turned into XML, destData is left as it was.
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AppProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A null or empty block returns before stateProblem is touched, so an earlier problem is still
    // reported.
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto check = SavedXmlCheck::ofStateBlock (data, (size_t) sizeInBytes);

    if (! check.isValid())
    {
        stateProblem = juce::String (check.getProblem());
        return;
    }

    const auto xml =
        juce::parseXML (juce::String::fromUTF8 (check.getText().data(), (int) check.getText().size()));

    // The root tag must be the tree's type, the one getStateInformation writes.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
    {
        stateProblem = "a state that is not a parameter list";
        return;
    }

    juce::StringArray problems;

    // A parameter with no child of its ID keeps its current value; saved children whose IDs match
    // no parameter are never looked at.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto* saved =
            ranged != nullptr ? xml->getChildByAttribute ("id", ranged->getParameterID()) : nullptr;

        if (saved == nullptr)
            continue;

        const auto text = saved->getStringAttribute ("value").toStdString();
        const auto& id = ranged->getParameterID();
        double value = 0.0;

        // The classic locale reads "0.5" everywhere and refuses "nan" and "inf".
        std::istringstream in (text);
        in.imbue (std::locale::classic());

        // Rejects text that does not parse, trailing text such as "0.5x" (only whitespace may
        // follow), and non-finite results; the parameter then keeps its value.
        if (! (in >> value) || ! (in >> std::ws).eof() || ! std::isfinite (value))
        {
            problems.add (id + " is not a number (\"" + juce::String (text) + "\")");
            continue;
        }

        const auto& range = ranged->getNormalisableRange();

        // An out-of-range value is reported but still applied: a saved bounce of 200 is recorded
        // as a problem and set to 175.
        if (value < range.start || value > range.end)
            problems.add (id + " " + juce::String (value) + " is outside " + juce::String (range.start)
                          + " to " + juce::String (range.end));

        // convertTo0to1 clamps to the range; the parameter snaps to its steps.
        ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) value));
    }

    // Each parse that gets this far replaces the previous problem text, leaving it empty when
    // every value was accepted.
    stateProblem = problems.joinIntoString ("; ");
}

juce::String AppProcessor::takeStateProblem()
{
    return std::exchange (stateProblem, {});
}

// Mono, stereo or disabled input, with an output that either matches it or is disabled; for
// example, mono in with stereo out is refused.
bool AppProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    const bool inputOk = in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo()
                         || in == juce::AudioChannelSet::disabled();

    return inputOk && (out == in || out == juce::AudioChannelSet::disabled());
}

} // namespace glim
