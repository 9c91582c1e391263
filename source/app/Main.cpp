#include "app/AppSession.h"
#include "app/CommandLine.h"
#include "app/CommandLineReplyApp.h"
#include "app/DeviceListing.h"
#include "app/GlimmerbarApp.h"
#include "core/LogLine.h"
#include "core/ProductInfo.h"

namespace
{
/** A path with the home folder shown as "~". */
std::string withTildeForHome (const juce::File& file)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (file.isAChildOf (home))
        return ("~/" + file.getRelativePathFrom (home)).toStdString();

    return file.getFullPathName().toStdString();
}

/** The running program's file. JUCE's currentExecutableFile resolves the name the program was
    started with against the working folder, which is wrong when it was found through PATH. */
juce::File findRunningExecutable()
{
#if JUCE_LINUX || JUCE_BSD
    const juce::File self ("/proc/self/exe");

    if (self.isSymbolicLink())
        return self.getLinkedTarget();
#endif
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

std::string findProgramName()
{
    return findRunningExecutable().getFileName().toStdString();
}

glim::CommandLine::Context makeCommandLineContext()
{
    using glim::AppSession;
    const auto executable = findRunningExecutable();

    glim::CommandLine::Context context;
    context.programName = findProgramName();
    context.productName = glim::ProductInfo::name;
    context.version = glim::ProductInfo::version;
    context.logFile = withTildeForHome (glim::getAppLogFile());
    context.settingsFile =
        withTildeForHome (AppSession::makeSettingsOptions (AppSession::mainSettingsSuffix).getDefaultFile());
    context.dawSettingsFile =
        withTildeForHome (AppSession::makeSettingsOptions (AppSession::dawSettingsSuffix).getDefaultFile());
    // Installed as PREFIX/bin/glimmerbar; the README's place relative to it comes from the build.
    context.readme = executable.getParentDirectory()
                         .getChildFile (GLIMMERBAR_README_FROM_COMMAND)
                         .getFullPathName()
                         .toStdString();
    return context;
}
} // namespace

// With a custom standalone application, JUCE's plug-in wrapper asks for the application here
// instead of through START_JUCE_APPLICATION; main() has stored the arguments by then, and the
// single-instance lock comes later, in the application object's start-up.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    using Request = glim::CommandLine::Request;
    std::vector<std::string> arguments;

    for (const auto& argument : juce::JUCEApplicationBase::getCommandLineParameterArray())
        arguments.push_back (argument.toStdString());

    const auto commandLine = glim::CommandLine::parse (arguments, glim::DeviceListing::listAudioTypeNames);

    switch (commandLine.getRequest())
    {
        case Request::runApp:
        case Request::runHeadless:
            return new glim::GlimmerbarApp (commandLine.getRequest() == Request::runHeadless,
                                            commandLine.getOverrides());

        case Request::listDevices:
            return new glim::CommandLineReplyApp (findProgramName(),
                                                  []
                                                  {
                                                      std::string text;

                                                      for (const auto& line :
                                                           glim::DeviceListing::listThisMachine())
                                                          text += line.toStdString() + "\n";

                                                      return glim::CommandLine::Reply{ text, false, 0 };
                                                  });

        case Request::showVersion:
        case Request::showHelp:
        case Request::rejectOption:
            break;
    }

    return new glim::CommandLineReplyApp (findProgramName(), [commandLine]
                                          { return commandLine.makeReply (makeCommandLineContext()); });
}
