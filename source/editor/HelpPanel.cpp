#include "editor/HelpPanel.h"

#include "core/LogLine.h"
#include "editor/EditorText.h"
#include "editor/KeywordHighlighter.h"
#include "editor/Palette.h"

#include <BinaryData.h>

namespace glim
{

namespace
{
constexpr float leftEdge = 24.0f;
constexpr float footerHeight = 13.0f;

const juce::String middleDot = juce::String::charToString ((juce::juce_wchar) 0x00b7);

void drawPlain (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.drawText (text, area, juce::Justification::left, false);
}

/** A text and its height, laid out at the panel's text width. */
struct TextBlock
{
    juce::AttributedString text;
    float height = 0.0f;
};

/** The guide's blocks of text, in the order they are drawn; the link lines go after makePort. */
struct Guide
{
    TextBlock intro, makePort, setUpPort, preferences, warning;
};

Guide makeGuide (const juce::Font& bodyFont, const juce::Font& strongFont, float width)
{
    const auto layOut = [width] (juce::AttributedString text)
    {
        const auto height = layoutHeight (text, width);
        return TextBlock{ std::move (text), height };
    };

    const auto highlighted = [&] (const juce::String& text)
    {
        auto result = wrappedText (juce::Justification::left, 4.0f);
        appendHighlighted (result, text, bodyFont, strongFont, Palette::ink, Palette::accent);
        return layOut (std::move (result));
    };

    const auto heading = [&] (const juce::String& text)
    {
        auto result = wrappedText (juce::Justification::left, 0.0f);
        result.append (text, strongFont, Palette::ink);
        return layOut (std::move (result));
    };

    return {
        highlighted ("This software turns your LAUNCHPAD into a meter bridge for the first 8 channels. "
                     "To do so, we need to create a VIRTUAL MIDI PORT. We don't want your DAW to know "
                     "you have a LAUNCHPAD. We want it to interact with the VIRTUAL MIDI PORT instead."),
        heading ("Make a port:"),
        heading ("Set up the port in MIDI Preferences:"),
        highlighted ("Control Surface = MackieControl\nInput = None (VERY IMPORTANT, THIS NEEDS TO BE "
                     + inQuotes ("None") + ".)\nOutput = your VIRTUAL MIDI PORT"),
        highlighted ("WARNING: Even though we're hiding the LAUNCHPAD from the DAW, it might find it and "
                     "claim it for itself. Set the LAUNCHPAD control surface to "
                     + inQuotes ("None") + " to stop it."),
    };
}

/** The space between the guide's sections: a third of the room the texts and the link lines leave. */
float findGap (const Guide& guide, float lineHeight, float height)
{
    const auto linkLines = 3.0f;
    const auto sum = guide.makePort.height + guide.intro.height + 6.0f + linkLines * (lineHeight + 2.0f)
                     + guide.setUpPort.height + 6.0f + guide.preferences.height + guide.warning.height;
    // Too little room keeps a readable gap and lets the last text run under the footer.
    return juce::jmax (10.0f, (height - 40.0f - 30.0f - sum) / 3.0f);
}
} // namespace

HelpPanel::Platform HelpPanel::systemPlatform()
{
    Platform platform;
    platform.openInBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
    platform.revealInFileManager = [] (const juce::File& file) { file.revealToUser(); };
    platform.openWithDefaultApp = [] (const juce::File& file) { return file.startAsProcess(); };
    platform.tempFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    platform.logFile = getAppLogFile();
    return platform;
}

HelpPanel::HelpPanel (LookAndFeel_Fernhollow& fonts)
    : HelpPanel (fonts, systemPlatform())
{
}

HelpPanel::HelpPanel (LookAndFeel_Fernhollow& fonts, Platform platformToUse)
    : platform (std::move (platformToUse))
    , bodyFont (fonts.getTextFont (17.0f, 400))
    , strongFont (fonts.getTextFont (17.0f, 600))
{
    setSize (420, 496);
}

void HelpPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::paper);

    const auto tw = (float) getWidth() - 2.0f * leftEdge;
    const auto lineHeight = bodyFont.getHeight() + 5.0f;
    const auto guide = makeGuide (bodyFont, strongFont, tw);
    const auto gap = findGap (guide, lineHeight, (float) getHeight());

    auto y = 20.0f;
    const auto draw = [&] (const TextBlock& block) {
        block.text.draw (g, { leftEdge, y, tw, block.height });
    };

    draw (guide.intro);
    y += guide.intro.height + gap;
    draw (guide.makePort);
    y += guide.makePort.height + 6.0f;
    y = drawLinkLines (g, y, lineHeight);
    y += gap;
    draw (guide.setUpPort);
    y += guide.setUpPort.height + 6.0f;
    draw (guide.preferences);
    y += guide.preferences.height + gap;
    draw (guide.warning);

    drawFooter (g, tw);
}

float HelpPanel::drawLinkLines (juce::Graphics& g, float y, float lineHeight)
{
    guideLinkArea = drawLinkLine (g, leftEdge, y, lineHeight, "Mac: Ableton has a nice guide ", "here", ".");
    y += lineHeight + 2.0f;
    loopMidiLinkArea = drawLinkLine (g, leftEdge, y, lineHeight, "Windows: install ", "loopMIDI", ".");
    y += lineHeight + 2.0f;
    virmidiLinkArea = drawLinkLine (g, leftEdge, y, lineHeight, "Linux: make a JACK MIDI port, or load ",
                                    "snd-virmidi", ".");
    return y + (lineHeight + 2.0f);
}

juce::Rectangle<float> HelpPanel::drawLinkLine (juce::Graphics& g, float x, float y, float lineHeight,
                                                const juce::String& prefix, const juce::String& link,
                                                const juce::String& suffix) const
{
    const auto a = textWidth (bodyFont, prefix);
    const auto b = textWidth (bodyFont, link);
    const auto c = textWidth (bodyFont, suffix);

    const juce::Rectangle<float> linkBox{ x + a, y, b, lineHeight };

    g.setFont (bodyFont);
    g.setColour (Palette::ink);
    drawPlain (g, prefix, { x, y, a + 2.0f, lineHeight });

    g.setColour (Palette::link);
    drawUnderlined (g, bodyFont, link, linkBox, 1.5f);

    g.setColour (Palette::ink);
    drawPlain (g, suffix, { x + a + b, y, c + 2.0f, lineHeight });

    return linkBox;
}

void HelpPanel::drawFooter (juce::Graphics& g, float textWidthAvailable)
{
    const auto font = bodyFont.withHeight (footerHeight);
    const auto fy = (float) getHeight() - 20.0f - footerHeight;
    const auto rowHeight = footerHeight + 4.0f;

    g.setFont (font);
    g.setColour (Palette::mutedInk);
    drawPlain (g,
               "Glimmerbar  v" + juce::String (JucePlugin_VersionString) + "  " + middleDot
                   + " made by Fernhollow",
               { leftEdge, fy, textWidthAvailable, rowHeight });

    const juce::String logText ("Show log file"), licenceText ("License");
    const auto separator = "  " + middleDot + "  ";
    const auto ws = textWidth (font, logText);
    const auto wp = textWidth (font, separator);
    const auto wl = textWidth (font, licenceText);
    const auto xs = (float) getWidth() - leftEdge - ws;
    const auto xl = xs - wp - wl;

    g.setColour (Palette::mutedInk);
    drawPlain (g, separator, { xs - wp, fy, wp + 2.0f, rowHeight });

    g.setColour (Palette::link);
    drawUnderlined (g, font, licenceText, { xl, fy, wl, rowHeight }, 2.0f);
    drawUnderlined (g, font, logText, { xs, fy, ws, rowHeight }, 2.0f);

    // The small footer links get a wider target than the text itself.
    logLinkArea = { xs - 4.0f, fy - 2.0f, ws + 8.0f, footerHeight + 8.0f };
    licenseLinkArea = { xl - 4.0f, fy - 2.0f, wl + 8.0f, footerHeight + 8.0f };
}

bool HelpPanel::isOverLink (juce::Point<float> position) const
{
    for (const auto& area :
         { loopMidiLinkArea, guideLinkArea, virmidiLinkArea, logLinkArea, licenseLinkArea })
        if (area.contains (position))
            return true;

    return false;
}

void HelpPanel::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isOverLink (e.getPosition().toFloat()) ? juce::MouseCursor::PointingHandCursor
                                                           : juce::MouseCursor::NormalCursor);
}

void HelpPanel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor());
}

void HelpPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto position = e.getPosition().toFloat();

    if (loopMidiLinkArea.contains (position))
        platform.openInBrowser (juce::URL (loopMidiAddress));
    else if (guideLinkArea.contains (position))
        platform.openInBrowser (juce::URL (virtualBusGuideAddress));
    else if (virmidiLinkArea.contains (position))
        platform.openInBrowser (juce::URL (virmidiGuideAddress));
    else if (logLinkArea.contains (position))
        revealLogFile();
    else if (licenseLinkArea.contains (position))
        openLicence();
}

void HelpPanel::revealLogFile()
{
    const auto& log = platform.logFile;
    platform.revealInFileManager (log.existsAsFile() ? log : log.getParentDirectory());
}

void HelpPanel::openLicence()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("LICENSE_txt", size);

    if (data == nullptr || size <= 0)
        return;

    const juce::MemoryBlock licence (data, (size_t) size);
    const auto file = platform.tempFolder.getChildFile (licenceFileName);

    // The temporary folder is shared between users: open only what was written just now, never
    // a file (or link) that someone else left under that name.
    if (! file.replaceWithData (licence.getData(), licence.getSize()))
        return;

    juce::MemoryBlock written;

    if (file.isSymbolicLink() || ! file.existsAsFile() || ! file.loadFileAsData (written)
        || written != licence)
        return;

    if (! platform.openWithDefaultApp (file))
        platform.revealInFileManager (file);
}

} // namespace glim
