#include "ScenarioRunner.h"

#include "core/Utf8Check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace
{
constexpr int maxCount = 1000000;

bool isDecimalInteger (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 9 && text.containsOnly ("0123456789");
}

bool parseNumber (const juce::String& text, double& result)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    result = std::strtod (utf8.c_str(), &end);
    return ! utf8.empty() && end == utf8.c_str() + utf8.size() && std::isfinite (result);
}

/** The text after the first `count` words of a line, as written. */
juce::String restAfterWords (const juce::String& line, int count)
{
    auto rest = line.getCharPointer();

    for (int i = 0; i < count; ++i)
    {
        rest = rest.findEndOfWhitespace();

        while (! rest.isEmpty() && ! rest.isWhitespace())
            ++rest;
    }

    return juce::String (rest).trim();
}
} // namespace

//==============================================================================
class ScenarioRunner::ScenarioError : public std::runtime_error
{
public:
    explicit ScenarioError (const juce::String& message)
        : std::runtime_error (message.toStdString())
    {
    }
};

//==============================================================================
ScenarioRunner::ScenarioRunner (std::ostream& outToUse, std::ostream& errorsToUse)
    : out (outToUse)
    , errors (errorsToUse)
{
}

ScenarioRunner::~ScenarioRunner() = default;

int ScenarioRunner::run (std::istream& scenario, const juce::String& sourceName)
{
    std::string text;
    int lineNumber = 0;

    while (std::getline (scenario, text))
    {
        ++lineNumber;

        // JUCE would decode broken UTF-8 into characters the tokens cannot be cut at safely.
        if (const auto encoding = glim::Utf8Check::check (text); encoding.failed())
        {
            const std::lock_guard<std::mutex> guard (printLock);
            errors << sourceName << ": line " << lineNumber << ": " << encoding.getErrorMessage()
                   << std::endl;
            return exitScenarioError;
        }

        const auto line =
            juce::String (juce::CharPointer_UTF8 (text.c_str())).upToFirstOccurrenceOf ("#", false, false);

        juce::StringArray words;
        words.addTokens (line, " \t\r", "");
        words.removeEmptyStrings();

        if (words.isEmpty())
            continue;

        try
        {
            runCommand (line, words);
        }
        catch (const ScenarioError& error)
        {
            const std::lock_guard<std::mutex> guard (printLock);
            errors << sourceName << ": line " << lineNumber << ": " << error.what() << std::endl;
            return exitScenarioError;
        }
    }

    return 0;
}

void ScenarioRunner::print (const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (printLock);
    out << line << '\n';
}

//==============================================================================
/** A command of the scenario language: its name, how many words its line takes (the name
    among them), and what it does with them. */
struct ScenarioRunner::Command
{
    const char* name;
    int leastWords;
    int mostWords;
    void (*run) (ScenarioRunner& runner, const juce::String& line, const juce::StringArray& words);
};

const std::vector<ScenarioRunner::Command>& ScenarioRunner::getCommands()
{
    constexpr auto any = std::numeric_limits<int>::max();
    using Words = juce::StringArray;

    static const std::vector<Command> commands{
        { "output", 3, any,
          [] (ScenarioRunner& runner, const juce::String& line, const Words& words)
          { runner.addDevice (words[1], restAfterWords (line, 2), true); } },

        { "input", 3, any,
          [] (ScenarioRunner& runner, const juce::String& line, const Words& words)
          { runner.addDevice (words[1], restAfterWords (line, 2), false); } },

        { "unplug", 2, 2,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              if (! runner.declaredIds.contains (words[1]))
                  throw ScenarioError ("no device \"" + words[1] + "\"");

              runner.world.getDevices().unplug (words[1]);
          } },

        { "fail", 2, 3,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              const auto n = words.size() == 3 ? parseCount (words[2]) : 1;
              runner.world.getDevices().failSend (runner.requireOutput (words[1]), n);
          } },

        { "select", 2, 2,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              runner.world.getDevices().setLaunchpadOutput (
                  words[1] == "none" ? juce::String() : runner.requireOutput (words[1]));
          } },

        { "port", 2, any,
          [] (ScenarioRunner& runner, const juce::String& line, const Words&)
          {
              const auto name = restAfterWords (line, 1);
              runner.world.getDawSettings().setValue (glim::LaunchpadEngine::dawPortNameKey,
                                                      name == "none" ? juce::String() : name);
          } },

        { "param", 3, 3,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          { runner.setParameter (words[1], words[2]); } },

        { "rate", 2, 2,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              const auto rate = parseValue (words[1]);

              if (rate <= 0.0)
                  throw ScenarioError ("sample rate must be above 0, not " + words[1]);

              runner.world.prepare (rate);
          } },

        { "audio", 4, 5,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              const auto blocks = parseCount (words[1]);
              const auto frames = words[2] == "0" ? 0 : parseCount (words[2]);
              const auto left = (float) parseValue (words[3]);
              const auto right =
                  words.size() == 5 ? std::optional<float> ((float) parseValue (words[4])) : std::nullopt;
              runner.world.processAudio (blocks, frames, left, right);
          } },

        { "midi", 3, any,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              juce::StringArray hex (words);
              hex.removeRange (0, 2);
              runner.sendMidi (runner.requireInput (words[1]), hex);
          } },

        { "tick", 1, 2,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          { runner.world.tick (words.size() == 2 ? parseCount (words[1]) : 1); } },

        { "wait", 2, 2,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              const auto ms = parseValue (words[1]);

              if (ms < 0.0)
                  throw ScenarioError ("the clock cannot go back: " + words[1]);

              runner.world.advanceClock (ms);
          } },

        { "editor", 2, 2,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              if (words[1] == "open")
                  runner.openEditor();
              else if (words[1] == "close")
                  runner.closeEditor();
              else
                  throw ScenarioError ("\"editor\" takes \"open\" or \"close\", not \"" + words[1] + "\"");
          } },

        { "quit", 1, 1,
          [] (ScenarioRunner& runner, const juce::String&, const Words&) { runner.world.quit(); } },

        { "show", 2, 3,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              if (words[1] == "pads" && words.size() == 3)
                  runner.showFrame (runner.world.getDevices().getPads (runner.requireOutput (words[2])));
              else if (words[1] == "daw" && words.size() == 2)
                  runner.showFrame (runner.world.getEngine().getDawPicture());
              else
                  throw ScenarioError ("\"show\" takes \"pads ID\" or \"daw\"");
          } },

        { "check", 3, 3,
          [] (ScenarioRunner& runner, const juce::String&, const Words& words)
          {
              if (words[1] != "pads")
                  throw ScenarioError ("\"check\" takes \"pads ID\"");

              runner.checkPads (runner.requireOutput (words[2]));
          } },
    };

    return commands;
}

void ScenarioRunner::runCommand (const juce::String& line, const juce::StringArray& words)
{
    const auto& name = words[0];
    const auto& commands = getCommands();
    const auto command = std::find_if (commands.begin(), commands.end(),
                                       [&name] (const Command& candidate) { return name == candidate.name; });

    if (command == commands.end())
        throw ScenarioError ("unknown command \"" + name + "\"");

    if (words.size() < command->leastWords)
        throw ScenarioError ("\"" + name + "\" needs more arguments");

    if (words.size() > command->mostWords)
        throw ScenarioError ("unexpected \"" + words[command->mostWords] + "\" after \"" + name + "\"");

    command->run (*this, line, words);
}

int ScenarioRunner::parseCount (const juce::String& text)
{
    if (! isDecimalInteger (text) || text.getIntValue() < 1 || text.getIntValue() > maxCount)
        throw ScenarioError ("expected a whole number from 1 to " + juce::String (maxCount) + ", not \""
                             + text + "\"");

    return text.getIntValue();
}

double ScenarioRunner::parseValue (const juce::String& text)
{
    double value = 0.0;

    if (! parseNumber (text, value))
        throw ScenarioError ("expected a number, not \"" + text + "\"");

    return value;
}

void ScenarioRunner::addDevice (const juce::String& id, const juce::String& name, bool isOutput)
{
    if (id == "none")
        throw ScenarioError ("\"none\" cannot be a device ID");

    const bool known = declaredIds.contains (id);

    if (known)
    {
        // An unplugged device may come back, as the same kind of device.
        auto& devices = world.getDevices();
        const auto present = isOutput ? devices.getOutputDevices() : devices.getInputDevices();
        const bool sameKind = isOutput ? devices.isOutput (id) : devices.isInput (id);
        const bool plugged = glim::MidiDevices::lists (present, id);

        if (! sameKind || plugged)
            throw ScenarioError ("device ID \"" + id + "\" is already in use");
    }
    else
    {
        declaredIds.add (id);
    }

    if (isOutput)
        world.getDevices().addOutput (id, name);
    else
        world.getDevices().addInput (id, name);
}

const juce::String& ScenarioRunner::requireOutput (const juce::String& id) const
{
    if (! world.getDevices().isOutput (id))
        throw ScenarioError ("no output \"" + id + "\"");

    return id;
}

const juce::String& ScenarioRunner::requireInput (const juce::String& id) const
{
    if (! world.getDevices().isInput (id))
        throw ScenarioError ("no input \"" + id + "\"");

    return id;
}

//==============================================================================
void ScenarioRunner::setParameter (const juce::String& id, const juce::String& valueText)
{
    auto* parameter = world.getProcessor().parameters.getParameter (id);

    if (parameter == nullptr)
        throw ScenarioError ("unknown parameter \"" + id + "\"");

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) parseValue (valueText)));
}

void ScenarioRunner::sendMidi (const juce::String& id, const juce::StringArray& hex)
{
    juce::MemoryBlock bytes;

    for (const auto& byte : hex)
    {
        if (byte.length() != 2 || ! byte.containsOnly ("0123456789abcdefABCDEF"))
            throw ScenarioError ("expected a byte as two hex digits, not \"" + byte + "\"");

        const auto value = (uint8_t) byte.getHexValue32();
        bytes.append (&value, 1);
    }

    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    if (data[0] < 0x80 || data[0] == 0xf0 || data[0] == 0xf7)
        throw ScenarioError ("a MIDI message starts with a status byte other than F0 or F7, not \"" + hex[0]
                             + "\"");

    const auto expected = juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);

    if (size != expected)
        throw ScenarioError ("status " + hex[0].toUpperCase() + " takes " + juce::String (expected)
                             + " bytes, not " + juce::String (size));

    world.getDevices().deliver (id, juce::MidiMessage (data, size));
}

void ScenarioRunner::showFrame (const glim::LedFrame& frame)
{
    for (int row = 0; row < 8; ++row)
    {
        juce::StringArray codes;

        for (int column = 0; column < 8; ++column)
            codes.add (juce::String ((int) frame[(size_t) (row * 8 + column)]));

        print (codes.joinIntoString (" "));
    }
}

void ScenarioRunner::checkPads (const juce::String& id)
{
    const auto device = world.getDevices().getPads (id);
    const auto app = world.appPicture();
    int mismatches = 0;
    int first = -1;

    for (int pad = 0; pad < 64; ++pad)
    {
        if (device[(size_t) pad] != app[(size_t) pad])
        {
            ++mismatches;

            if (first < 0)
                first = pad;
        }
    }

    if (mismatches == 0)
    {
        print ("check pads " + id + ": device matches app");
        return;
    }

    print ("check pads " + id + ": MISMATCH in " + juce::String (mismatches) + " pads, first at row "
           + juce::String (first / 8) + " column " + juce::String (first % 8) + " (device "
           + juce::String ((int) device[(size_t) first]) + ", app " + juce::String ((int) app[(size_t) first])
           + ")");
}

void ScenarioRunner::openEditor()
{
    if (world.isEditorOpen())
        throw ScenarioError ("the editor is already open");

    world.openEditor();
}

void ScenarioRunner::closeEditor()
{
    if (! world.isEditorOpen())
        throw ScenarioError ("the editor is not open");

    world.closeEditor();
}
