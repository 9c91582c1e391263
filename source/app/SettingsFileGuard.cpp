#include "app/SettingsFileGuard.h"

#include "core/LogLine.h"
#include "core/SavedXmlCheck.h"

namespace glim
{

namespace
{
void logWarning (const juce::String& problem, const juce::File& file, const juce::String& outcome)
{
    appLog ("WARNING: " + problem + " in " + file.getFullPathName() + "; " + outcome);
}
/** The decoder sizes its block from SIZE before reading a character: a negative or huge SIZE
    would end the app at every start. */
juce::Result checkStateEncoding (const juce::String& encoded)
{
    const auto dot = encoded.indexOfChar ('.');
    const auto size = encoded.substring (0, juce::jmax (0, dot));
    constexpr auto largestBlock = (juce::int64) glim::SavedXmlCheck::maxBytes + 9; // header and zero

    if (dot <= 0 || dot > 8 || ! size.containsOnly ("0123456789") || size.getLargeIntValue() > largestBlock)
        return juce::Result::fail ("a saved state whose size is not a number up to "
                                   + juce::String (largestBlock));

    if (! encoded.substring (dot + 1).containsOnly (
            ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"))
        return juce::Result::fail ("a saved state with characters outside its encoding");

    return juce::Result::ok();
}
} // namespace

juce::File SettingsFileGuard::getBadFile (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".bad");
}

juce::Result SettingsFileGuard::examine (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::ok();

    if (file.getSize() > (juce::int64) glim::SavedXmlCheck::maxBytes)
        return juce::Result::fail ("larger than " + juce::String ((juce::int64) glim::SavedXmlCheck::maxBytes)
                                   + " bytes");

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return juce::Result::fail ("a file that cannot be read");

    const auto check = glim::SavedXmlCheck::ofFile (
        std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()));

    if (! check.isValid())
        return juce::Result::fail (check.getProblem());

    juce::XmlDocument document (
        juce::String::fromUTF8 (check.getText().data(), (int) check.getText().size()));
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
        return juce::Result::fail ("unreadable XML (" + document.getLastParseError() + ")");

    if (! xml->hasTagName (propertiesTag))
        return juce::Result::fail ("a root element <" + xml->getTagName() + "> instead of <" + propertiesTag
                                   + ">");

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == holderStateKey)
            if (auto encoding = checkStateEncoding (value->getStringAttribute ("val")); encoding.failed())
                return encoding;

    return juce::Result::ok();
}

bool SettingsFileGuard::check (const juce::File& file)
{
    const auto examined = examine (file);

    if (examined.wasOk())
        return true;

    const auto problem = examined.getErrorMessage();

    const auto badFile = getBadFile (file);

    // Moved, not copied: the PropertiesFile made next must not read it.
    if (file.moveFileTo (badFile) || (file.copyFileTo (badFile) && file.deleteFile()))
        logWarning (problem, file, "kept as " + badFile.getFileName() + ", starting on defaults");
    else
        logWarning (problem, file, "could not be moved to " + badFile.getFileName());

    return false;
}

void SettingsFileGuard::keepCopy (const juce::File& file, const juce::String& problem)
{
    const auto badFile = getBadFile (file);

    if (file.copyFileTo (badFile))
        logWarning (problem, file, "copied to " + badFile.getFileName() + "; the state in force replaces it");
    else
        logWarning (problem, file, "could not be copied to " + badFile.getFileName());
}

} // namespace glim
