// The yardsticks of scripts/perf: a bare JUCE window of the editor's size that repaints all of its
// content at 60 frames a second, as the editor did before it repainted only what changed, or, with
// --still, one that never repaints (what any JUCE window costs while nothing moves).
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** Fills itself on every 16 ms tick. Message thread. */
class RepaintingContent : public juce::Component, private juce::Timer
{
public:
    explicit RepaintingContent (bool repaints)
    {
        setSize (640, 445);

        if (repaints)
            startTimer (16);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xfff5f3ee)); }

private:
    void timerCallback() override { repaint(); }
};

class BareWindow : public juce::DocumentWindow
{
public:
    explicit BareWindow (bool repaints)
        : juce::DocumentWindow ("Glimmerbar bare window", juce::Colours::black,
                                juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new RepaintingContent (repaints), true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

class BareWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Glimmerbar bare window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<BareWindow> (! commandLine.contains ("--still"));
    }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<BareWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApp)
