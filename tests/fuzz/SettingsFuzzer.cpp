// The settings files' contents at start-up, through the loading path the app uses: the file is
// written where the app looks for it, checked by the settings guard (a bad one is set aside), then
// opened as a PropertiesFile with the app's own options, and the values the app reads are taken
// from it (the audio set-up, the processor's saved state and the DAW port's name).
#include "FuzzSupport.h"
#include "app/AppSession.h"
#include "app/SettingsFileGuard.h"
#include "engine/LaunchpadEngine.h"
#include "processor/AppProcessor.h"

#include <cstdint>

using glim::SettingsFileGuard;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuce();

    for (const auto* suffix : { ".settings", ".mcu" })
    {
        auto options = glim::AppSession::makeSettingsOptions (suffix);
        const auto file = options.getDefaultFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data, size);

        if (! SettingsFileGuard::check (file))
            continue;

        // Nothing is written back: the run looks at loading only.
        options.doNotSave = true;
        juce::PropertiesFile settings (options);

        if (const auto audioSetup = settings.getXmlValue ("audioSetup"))
            (void) audioSetup->getStringAttribute ("audioOutputDeviceName");

        (void) settings.getBoolValue ("shouldMuteInput", true);
        (void) settings.getValue (glim::LaunchpadEngine::dawPortNameKey);

        juce::MemoryBlock state;

        if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0)
        {
            glim::AppProcessor processor;
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
    }

    return 0;
}
