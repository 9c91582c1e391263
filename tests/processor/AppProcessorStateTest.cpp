#include "processor/AppProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using glim::AppProcessor;

namespace
{
float raw (AppProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

void setRaw (AppProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (AppProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock blockWithXml (const juce::String& xmlText, uint32_t magic = 0x21324356)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
    out << xmlText;
    out.writeByte (0);
    return block;
}

struct ParameterSnapshot
{
    explicit ParameterSnapshot (AppProcessor& p)
    {
        for (auto* id : { "mode", "meterStyle", "monoSum", "orientation", "boostDb", "sensitivity" })
            values.push_back (raw (p, id));
    }
    std::vector<float> values;
};
} // namespace

TEST (ProcessorState, FreshProcessorHasDefaultsAndChoiceTexts)
{
    AppProcessor p;
    EXPECT_EQ (p.parameters.getParameter ("meterStyle")->getCurrentValueAsText(), "Center");
    EXPECT_EQ (p.parameters.getParameter ("orientation")->getCurrentValueAsText(), "Bottom to Top");
    EXPECT_EQ (p.parameters.getParameter ("mode")->getCurrentValueAsText(), "Audio Meter");
    EXPECT_EQ (raw (p, "monoSum"), 0.0f);
    EXPECT_EQ (raw (p, "boostDb"), 0.0f);
    EXPECT_EQ (raw (p, "sensitivity"), 100.0f);
    EXPECT_EQ (p.getName(), "Glimmerbar: Launchpad & Launchpad S");
}

TEST (ProcessorState, RoundTripRestoresEveryParameter)
{
    AppProcessor source;
    setRaw (source, "mode", 1.0f);
    setRaw (source, "meterStyle", 4.0f);
    setRaw (source, "monoSum", 1.0f);
    setRaw (source, "orientation", 3.0f);
    setRaw (source, "boostDb", 47.5f);
    setRaw (source, "sensitivity", 131.0f);

    const auto block = stateOf (source);

    // The framework's XML-in-binary layout: magic "VC2!", length, XML text, terminating zero.
    ASSERT_GT (block.getSize(), 8u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getNumChildElements(), 6);

    AppProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (raw (restored, "mode"), 1.0f);
    EXPECT_EQ (raw (restored, "meterStyle"), 4.0f);
    EXPECT_EQ (restored.parameters.getParameter ("meterStyle")->getCurrentValueAsText(), "Butterfly");
    EXPECT_EQ (raw (restored, "monoSum"), 1.0f);
    EXPECT_EQ (raw (restored, "orientation"), 3.0f);
    EXPECT_EQ (raw (restored, "boostDb"), 47.5f);
    EXPECT_EQ (raw (restored, "sensitivity"), 131.0f);
}

TEST (ProcessorState, BadBlocksChangeNothing)
{
    AppProcessor source;
    setRaw (source, "boostDb", 12.0f);
    const auto good = stateOf (source);

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.emplace_back ("empty", juce::MemoryBlock());
    cases.emplace_back ("eight bytes", juce::MemoryBlock (good.getData(), 8));
    cases.emplace_back ("short", juce::MemoryBlock (good.getData(), 5));
    cases.emplace_back ("wrong magic", blockWithXml ("<Parameters/>", 0x12345678));
    cases.emplace_back ("unparsable", blockWithXml ("<Parameters><PARAM id="));
    cases.emplace_back ("other root", blockWithXml ("<Other><PARAM id=\"boostDb\" value=\"12\"/></Other>"));
    cases.emplace_back ("garbage", blockWithXml (juce::String::repeatedString ("\x01\x7f", 40)));

    auto zeroLength = good;
    static_cast<uint32_t*> (zeroLength.getData())[1] = 0;
    cases.emplace_back ("zero length", zeroLength);

    auto negativeLength = good;
    static_cast<int32_t*> (negativeLength.getData())[1] = -5;
    cases.emplace_back ("negative length", negativeLength);

    for (auto& [name, block] : cases)
    {
        AppProcessor p;
        setRaw (p, "orientation", 2.0f);
        const ParameterSnapshot before (p);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (ParameterSnapshot (p).values, before.values) << name;
    }

    AppProcessor p;
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (raw (p, "boostDb"), 0.0f);
}

TEST (ProcessorState, OverlongStoredLengthIsCutToTheBlock)
{
    AppProcessor source;
    setRaw (source, "boostDb", 6.5f);
    auto block = stateOf (source);
    static_cast<int32_t*> (block.getData())[1] = 1 << 20;

    AppProcessor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (raw (p, "boostDb"), 6.5f);
}

TEST (ProcessorBuses, LayoutTable)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };

    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::disabled(), Set::disabled(), true },
        { Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    AppProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    juce::AudioProcessor::BusesLayout none;
    EXPECT_TRUE (p.isBusesLayoutSupported (none));
}

class ParameterSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p.setRateAndBufferSizeDetails (44100.0, 512);
        p.prepareToPlay (44100.0, 512);
    }

    static float coefficientFor (double rate, float ms)
    {
        return 1.0f - std::exp (-1.0f / (float) (rate * ms * 0.001));
    }

    AppProcessor p;
};

TEST_F (ParameterSync, BounceSetsTheFloorOnlyWhenItChanges)
{
    EXPECT_NEAR (p.getMeter().floorDb.load(), -23.4f, 1.0e-4f);
    EXPECT_EQ (p.getMeter().ceilDb.load(), 12.0f);

    setRaw (p, "sensitivity", 80.0f);
    p.syncParameters();
    EXPECT_NEAR (p.getMeter().floorDb.load(), -32.0f, 1.0e-4f);

    setRaw (p, "sensitivity", 175.0f);
    p.syncParameters();
    EXPECT_NEAR (p.getMeter().floorDb.load(), 8.85f, 1.0e-3f);

    // An unchanged bounce leaves a range set by someone else alone.
    p.getMeter().setRange (-50.0f, 0.0f);
    p.syncParameters();
    EXPECT_EQ (p.getMeter().floorDb.load(), -50.0f);
}

TEST_F (ParameterSync, RestoreThatKeepsBounceDoesNotTouchTheRange)
{
    AppProcessor other;
    setRaw (other, "boostDb", 3.0f);
    const auto block = stateOf (other);

    p.getMeter().setRange (-40.0f, 1.0f);
    p.setStateInformation (block.getData(), (int) block.getSize());
    p.syncParameters();
    EXPECT_EQ (p.getMeter().floorDb.load(), -40.0f);
    EXPECT_EQ (p.getBoostDb(), 3.0f);

    setRaw (other, "sensitivity", 80.0f);
    const auto changed = stateOf (other);
    p.setStateInformation (changed.getData(), (int) changed.getSize());
    p.syncParameters();
    EXPECT_NEAR (p.getMeter().floorDb.load(), -32.0f, 1.0e-4f);
}

TEST_F (ParameterSync, ReleaseTimeFollowsStyleChangesAndSecondPrepare)
{
    EXPECT_FLOAT_EQ (p.getMeter().releaseCoeff.load(), coefficientFor (44100.0, 300.0f));

    p.prepareToPlay (44100.0, 512);
    EXPECT_FLOAT_EQ (p.getMeter().releaseCoeff.load(), coefficientFor (44100.0, 80.0f));

    setRaw (p, "meterStyle", 0.0f);
    p.syncParameters();
    EXPECT_FLOAT_EQ (p.getMeter().releaseCoeff.load(), coefficientFor (44100.0, 300.0f));
}

TEST_F (ParameterSync, TrailIsBlankedOnlyAroundButterfly)
{
    glim::MeterColumn lit;
    lit.fill (glim::LedColour::green);

    struct Case
    {
        float from, to;
        bool blanked;
    };
    const Case cases[] = { { 0.0f, 3.0f, false }, { 3.0f, 4.0f, true }, { 4.0f, 2.0f, true } };

    for (const auto& c : cases)
    {
        setRaw (p, "meterStyle", c.from);
        p.syncParameters();
        p.getTrail().setColumn (0, 1, lit);
        setRaw (p, "meterStyle", c.to);
        p.syncParameters();
        EXPECT_EQ (p.getTrail().column (0, 1)[0], c.blanked ? glim::LedColour::off : glim::LedColour::green)
            << c.from << " -> " << c.to;
    }
}

TEST_F (ParameterSync, OrientationAndBoostReachTheAudioPath)
{
    setRaw (p, "orientation", 2.0f);
    setRaw (p, "boostDb", 47.5f);
    p.syncParameters();
    EXPECT_EQ (p.getMeter().orientation.load(), 2);
    EXPECT_EQ (p.getActiveOrientation(), 2);
    EXPECT_EQ (p.getBoostDb(), 47.5f);
}

TEST (ProcessorQueue, TakeOutgoingHandsOverInOrderAndEmptiesTheQueue)
{
    AppProcessor p;
    p.setRateAndBufferSizeDetails (44100.0, 1024);
    p.prepareToPlay (44100.0, 1024);
    std::vector<glim::LedMessage> taken;

    p.takeOutgoing (taken);
    EXPECT_TRUE (taken.empty());

    // The first block queues the layout select and, a frame's worth of samples in, all 64 pads.
    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    taken.push_back (glim::LedMessage::fromBytes (0x90, 1, 1)); // stale contents are not kept
    p.takeOutgoing (taken);
    ASSERT_EQ (taken.size(), 65u);
    EXPECT_EQ (taken[0], glim::LedMessage::fromBytes (0xB0, 0, 1));
    EXPECT_EQ (taken[1], glim::LedMessage::fromBytes (0x90, 0, 12));
    EXPECT_EQ (taken[64], glim::LedMessage::fromBytes (0x90, 0x77, 12));

    std::vector<glim::LedMessage> again;
    p.takeOutgoing (again);
    EXPECT_TRUE (again.empty()) << "a taken queue is empty until the next block";
}

namespace
{
juce::String stateWith (const juce::String& params)
{
    return "<Parameters>" + params + "</Parameters>";
}

juce::String param (const char* id, const char* value)
{
    return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
}
} // namespace

TEST (ProcessorState, SavedValuesAreValidatedOneByOne)
{
    struct Case
    {
        const char* id;
        const char* saved;
        float inForce;       // the value after loading (the current one is the default)
        const char* problem; // part of the problem text, or nullptr when none
    };

    const Case cases[] = {
        { "boostDb", "12.5", 12.5f, nullptr },
        { "boostDb", " 6 ", 6.0f, nullptr },
        { "boostDb", "nan", 0.0f, "boostDb is not a number" },
        { "boostDb", "NaN", 0.0f, "not a number" },
        { "boostDb", "inf", 0.0f, "not a number" },
        { "boostDb", "1e999", 0.0f, "not a number" },
        { "boostDb", "abc", 0.0f, "not a number" },
        { "boostDb", "", 0.0f, "not a number" },
        { "boostDb", "3dB", 0.0f, "not a number" },
        { "boostDb", "100", 48.0f, "boostDb 100 is outside 0 to 48" },
        { "boostDb", "-5", 0.0f, "outside" },
        { "boostDb", "7.3", 7.5f, nullptr }, // snapped to its half-decibel steps
        { "sensitivity", "nan", 100.0f, "sensitivity is not a number" },
        { "sensitivity", "20", 80.0f, "outside" },
        { "mode", "7", 1.0f, "mode 7 is outside 0 to 1" },
        { "meterStyle", "-1", 0.0f, "outside" },
        { "orientation", "2", 2.0f, nullptr },
        { "monoSum", "nan", 0.0f, "not a number" },
    };

    for (const auto& c : cases)
    {
        AppProcessor p;
        const auto block = blockWithXml (stateWith (param (c.id, c.saved)));
        p.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (raw (p, c.id), c.inForce) << c.id << "=" << c.saved;
        const auto problem = p.takeStateProblem();

        if (c.problem == nullptr)
            EXPECT_TRUE (problem.isEmpty()) << c.id << "=" << c.saved << ": " << problem;
        else
            EXPECT_TRUE (problem.contains (c.problem)) << c.id << "=" << c.saved << ": " << problem;

        EXPECT_TRUE (p.takeStateProblem().isEmpty()) << "the problem is taken once";
    }
}

TEST (ProcessorState, StateReadBackIsTheStateInForce)
{
    AppProcessor p;
    const auto block = blockWithXml (stateWith (param ("boostDb", "100") + param ("mode", "nan")
                                                + param ("sensitivity", "120") + param ("bogus", "5")));
    p.setStateInformation (block.getData(), (int) block.getSize());

    const auto readBack = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (readBack.getData(), (int) readBack.getSize());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getChildByAttribute ("id", "bogus"), nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 6);

    for (auto* id : { "mode", "meterStyle", "monoSum", "orientation", "boostDb", "sensitivity" })
    {
        const auto* saved = xml->getChildByAttribute ("id", id);
        ASSERT_NE (saved, nullptr) << id;
        EXPECT_EQ (saved->getStringAttribute ("value").getFloatValue(), raw (p, id)) << id;
    }

    EXPECT_EQ (raw (p, "boostDb"), 48.0f);
    EXPECT_EQ (raw (p, "mode"), 0.0f);
    EXPECT_EQ (raw (p, "sensitivity"), 120.0f);
}

TEST (ProcessorState, BrokenTextIsRefusedBeforeParsing)
{
    // The accented character is bytes 23 and 24 of the text.
    const juce::String accented =
        juce::String::fromUTF8 ("<Parameters><PARAM id=\"\xc3\xa9\" value=\"1\"/></Parameters>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        const char* problem;
    };

    auto cutCharacter = blockWithXml (accented);
    static_cast<uint32_t*> (cutCharacter.getData())[1] = 24;

    auto endsInsideCharacter = blockWithXml (accented);
    endsInsideCharacter.setSize (8 + 24);

    auto invalidBytes = blockWithXml (stateWith (param ("boostDb", "6")));
    static_cast<char*> (invalidBytes.getData())[8 + 30] = (char) 0xff;

    juce::String deep;
    for (int i = 0; i < 30000; ++i)
        deep << "<a>";

    std::vector<Case> cases;
    cases.push_back ({ "length cuts a character", cutCharacter, "invalid UTF-8" });
    cases.push_back ({ "text ends inside a character", endsInsideCharacter, "invalid UTF-8" });
    cases.push_back ({ "invalid byte", invalidBytes, "invalid UTF-8" });
    cases.push_back ({ "deep nesting", blockWithXml ("<Parameters>" + deep), "nested deeper" });
    cases.push_back ({ "other root", blockWithXml ("<Other/>"), "not a parameter list" });

    for (auto& c : cases)
    {
        AppProcessor p;
        setRaw (p, "boostDb", 3.0f);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (raw (p, "boostDb"), 3.0f) << c.name;
        EXPECT_TRUE (p.takeStateProblem().contains (c.problem)) << c.name;
    }
}
