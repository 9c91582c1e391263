#pragma once

#include "app/CommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace glim
{

/**
    Stands in for the application when the command line asks only for text (--help, --version,
    --list-devices, a rejected option or value): makes the reply once the framework runs, prints
    it and quits with its status, or says why it could not and fails. It allows other instances,
    so the framework never takes the single-instance lock for it, and it opens no window. Message
    thread.
*/
class CommandLineReplyApp : public juce::JUCEApplication
{
public:
    /** programName: the command's name, which starts a write failure's line. */
    CommandLineReplyApp (std::string programName, std::function<CommandLine::Reply()> makeReply);

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override;
    void shutdown() override {}

private:
    const std::string programName;
    std::function<CommandLine::Reply()> makeReply;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandLineReplyApp)
};

} // namespace glim
