#include "editor/Dialogs.h"

#include "editor/Palette.h"

#include <algorithm>
#include <vector>

namespace glim
{

namespace
{
/** The dialog window: the system's title bar, set before the content so that the content keeps
    its own size (switching afterwards keeps the outer size of JUCE's title bar and stretches the
    content, as for the main window). */
class FixedDialog final : public juce::DialogWindow
{
public:
    FixedDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
        : juce::DialogWindow (title, Palette::paper, true, true)
    {
        setUsingNativeTitleBar (true);
        setResizable (false, false);
        setContentOwned (content.release(), true);
        centreWithSize (getWidth(), getHeight());
    }

    void closeButtonPressed() override { setVisible (false); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedDialog)
};

std::vector<juce::Component::SafePointer<juce::DialogWindow>>& openDialogs()
{
    static std::vector<juce::Component::SafePointer<juce::DialogWindow>> dialogs;
    return dialogs;
}
} // namespace

void launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
{
    auto& dialogs = openDialogs();
    dialogs.erase (std::remove (dialogs.begin(), dialogs.end(), nullptr), dialogs.end());

    auto* dialog = new FixedDialog (title, std::move (content));
    dialogs.emplace_back (dialog);

    // Hidden (closed) dialogs leave the modal state and are deleted by it.
    dialog->enterModalState (true, nullptr, true);
}

void closeOpenDialogs()
{
    auto dialogs = std::move (openDialogs());
    openDialogs().clear();

    for (auto& dialog : dialogs)
        delete dialog.getComponent();
}

} // namespace glim
