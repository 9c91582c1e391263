#include "app/SettingsFileGuard.h"
#include "core/SavedXmlCheck.h"
#include "testing/LogCapture.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

using namespace glim::testing_support;

using glim::SettingsFileGuard;

namespace
{
const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const juce::String body = "\n  <VALUE name=\"v\" val=\"1\"/>\n</PROPERTIES>\n";

/** A settings file whose root start tag <PROPERTIES a="..."> ends at byte `end`. */
juce::String rootTagEndingAt (int end)
{
    const auto open = declaration + "<PROPERTIES a=\"";
    return open + juce::String::repeatedString ("x", end - open.length() - 2) + "\">" + body;
}

/** A settings file whose root start tag <PROPERTIES> follows a comment and ends at byte `end`. */
juce::String commentedRootEndingAt (int end)
{
    const auto padding = end - declaration.length() - 7 - 12;
    return declaration + "<!--" + juce::String::repeatedString ("x", padding) + "-->" + "<PROPERTIES>" + body;
}

struct GuardedFile
{
    juce::TemporaryFile temporary{ ".settings" };
    const juce::File& file = temporary.getFile();
    ~GuardedFile() { SettingsFileGuard::getBadFile (file).deleteFile(); }
};
} // namespace

// JUCE's file parser looks for the root element in the file's first bytes alone: a file whose root
// it cannot find there loads as empty and is written over at exit. The guard accepts a file only
// when the root's start tag ends within those bytes (JUCE also finds a tag cut just after its
// name or an attribute, but reads past its buffer when a character is cut there).
TEST (SettingsFileGuard, AcceptsOnlyFilesWhoseRootJuceFindsAndTheirValuesLoad)
{
    const auto limit = (int) glim::SavedXmlCheck::fileHeadBytes;

    for (const auto& make : { rootTagEndingAt, commentedRootEndingAt })
    {
        for (const auto end : { limit - 1, limit, limit + 1, limit + 2 })
        {
            GuardedFile guarded;
            const auto text = make (end);
            ASSERT_TRUE (guarded.file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
            SCOPED_TRACE (juce::String (guarded.file.loadFileAsString().substring (0, 60))
                          + "… root tag ends at " + juce::String (end));

            const bool juceFindsTheRoot =
                juce::XmlDocument (guarded.file).getDocumentElementIfTagMatches ("PROPERTIES") != nullptr;

            if (end > limit + 1)
            {
                EXPECT_FALSE (juceFindsTheRoot) << "the file no longer shows JUCE's limit";
            }

            LogCapture log;
            const bool accepted = SettingsFileGuard::check (guarded.file);
            EXPECT_EQ (accepted, end <= limit);

            if (accepted)
            {
                EXPECT_TRUE (juceFindsTheRoot);
                juce::PropertiesFile::Options options;
                options.storageFormat = juce::PropertiesFile::storeAsXML;
                options.millisecondsBeforeSaving = -1;
                juce::PropertiesFile settings (guarded.file, options);
                EXPECT_EQ (settings.getValue ("v"), "1");
                continue;
            }

            // Refused like every unreadable file: set aside whole, a warning naming it, defaults.
            EXPECT_FALSE (guarded.file.exists());
            EXPECT_EQ (SettingsFileGuard::getBadFile (guarded.file).loadFileAsString(), text);
            const auto lines = log.take();
            ASSERT_EQ (lines.size(), 1);
            EXPECT_TRUE (lines[0].startsWith ("WARNING: a root element whose start tag ends past byte 8192"))
                << lines[0];
            EXPECT_TRUE (lines[0].contains (guarded.file.getFullPathName())) << lines[0];
        }
    }
}
