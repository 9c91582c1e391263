#pragma once

#include "editor/LookAndFeel_Fernhollow.h"

#include <functional>

namespace glim
{

/** The "Setup Guide" page: how to set up a virtual MIDI port and the DAW for the MCU meter, with
    two web links, and a footer with the version, the licence and the log file. It paints
    everything itself and has no children. */
class HelpPanel : public juce::Component
{
public:
    /** What the links do outside the program; tests replace these to watch them. */
    struct Platform
    {
        std::function<bool (const juce::URL&)> openInBrowser;
        std::function<void (const juce::File&)> revealInFileManager;
        std::function<bool (const juce::File&)> openWithDefaultApp;
        juce::File tempFolder;
        juce::File logFile;
    };

    /** The system's browser, file manager, temporary folder and the application log. */
    static Platform systemPlatform();

    static constexpr const char* loopMidiAddress = "https://www.tobias-erichsen.de/software/loopmidi.html";
    static constexpr const char* virtualBusGuideAddress =
        "https://help.ableton.com/hc/en-us/articles/209774225-Setting-up-a-virtual-MIDI-bus";
    static constexpr const char* virmidiGuideAddress =
        "https://mclarenlabs.com/blog/2024/10/04/"
        "virtual-midi-bridging-rtpmidi-to-reaper-and-bitwig-a-case-study-for-the-behringer-x-touch";
    static constexpr const char* licenceFileName = "Glimmerbar LICENSE.txt";

    explicit HelpPanel (LookAndFeel_Fernhollow& fonts);
    HelpPanel (LookAndFeel_Fernhollow& fonts, Platform platform);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Link hit areas, as laid out by the last paint (empty before the first). */
    juce::Rectangle<float> getLoopMidiLinkArea() const noexcept { return loopMidiLinkArea; }
    juce::Rectangle<float> getGuideLinkArea() const noexcept { return guideLinkArea; }
    juce::Rectangle<float> getVirmidiLinkArea() const noexcept { return virmidiLinkArea; }
    juce::Rectangle<float> getLogLinkArea() const noexcept { return logLinkArea; }
    juce::Rectangle<float> getLicenseLinkArea() const noexcept { return licenseLinkArea; }

private:
    juce::Rectangle<float> drawLinkLine (juce::Graphics&, float x, float y, float lineHeight,
                                         const juce::String& prefix, const juce::String& link,
                                         const juce::String& suffix) const;

    /** The three lines with the guides' links, from y down; returns the y below them. */
    float drawLinkLines (juce::Graphics&, float y, float lineHeight);

    void drawFooter (juce::Graphics&, float textWidthAvailable);
    bool isOverLink (juce::Point<float> position) const;
    void revealLogFile();
    void openLicence();

    Platform platform;
    juce::Font bodyFont;
    juce::Font strongFont;
    juce::Rectangle<float> loopMidiLinkArea;
    juce::Rectangle<float> guideLinkArea;
    juce::Rectangle<float> virmidiLinkArea;
    juce::Rectangle<float> logLinkArea;
    juce::Rectangle<float> licenseLinkArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
};

} // namespace glim
