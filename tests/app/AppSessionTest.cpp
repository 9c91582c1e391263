#include "app/AppSession.h"
#include "processor/AppProcessor.h"
#include "testing/LogCapture.h"
#include "testing/MessageDispatch.h"
#include "testing/SimulatedMidiDevices.h"

#include <gtest/gtest.h>

using namespace glim::testing_support;

using glim::AppSession;
using glim::SimulatedMidiDevices;

namespace
{
/** A session on simulated system MIDI devices, with no JACK server and no files written. */
AppSession::Options sessionOptions (SimulatedMidiDevices& system)
{
    setenv ("JACK_DEFAULT_SERVER", ("glimmerbar-absent-session-" + juce::String (getpid())).toRawUTF8(), 1);
    AppSession::Options options;
    options.saveSettings = false;
    options.systemMidiDevices = &system;
    return options;
}

juce::String hex (const juce::MidiMessage& message)
{
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize()).toUpperCase();
}
} // namespace

// A Launchpad restored among the system's outputs before the session listened to them sends no
// change notification: the session's start takes it over all the same, reset first.
TEST (AppSession, StartTakesOverTheOutputChosenBeforeItWithoutANotification)
{
    LogCapture log;
    SimulatedMidiDevices system;
    system.addOutput ("lp", "Launchpad S");
    system.setLaunchpadOutput ("lp");
    AppSession session (sessionOptions (system));
    dispatchMessagesUntil ([] { return false; }, 100);
    EXPECT_TRUE (system.getReceived ("lp").empty()) << "nothing before the start";

    session.start();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return system.getReceived ("lp").size() >= 18; }));
    const auto received = system.getReceived ("lp");
    EXPECT_EQ (hex (received[0]), "B0 00 00");
    EXPECT_EQ (hex (received[1]), "B0 00 01") << "the takeover's body follows the reset";
    session.shutdown();
    EXPECT_EQ (hex (system.getReceived ("lp").back()), "B0 00 00");
}

// The command line gives values in the parameters' own units: they land as given, not as the
// parameters' normalised values.
TEST (AppSession, CommandLineValuesLandOnTheParametersAsGiven)
{
    LogCapture log;
    SimulatedMidiDevices system;
    auto options = sessionOptions (system);
    options.overrides.mode = 1;
    options.overrides.style = 2;
    options.overrides.orientation = 2;
    options.overrides.boostDb = 12.5f;
    options.overrides.mono = true;
    AppSession session (options);
    auto* processor = session.getProcessor();
    ASSERT_NE (processor, nullptr);

    const auto value = [processor] (const char* id)
    {
        auto* parameter = processor->parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };

    EXPECT_FLOAT_EQ (value (glim::ParamIds::mode), 1.0f);
    EXPECT_FLOAT_EQ (value (glim::ParamIds::meterStyle), 2.0f);
    EXPECT_FLOAT_EQ (value (glim::ParamIds::orientation), 2.0f);
    EXPECT_FLOAT_EQ (value (glim::ParamIds::boostDb), 12.5f);
    EXPECT_FLOAT_EQ (value (glim::ParamIds::monoSum), 1.0f);
}
