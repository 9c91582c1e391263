// AppProcessor::setStateInformation fed arbitrary blocks: no crash or hang, every parameter
// within its range afterwards, and saving then loading again gives the same state.
#include "FuzzSupport.h"
#include "processor/AppProcessor.h"

#include <cmath>
#include <cstdint>

namespace
{
void checkParametersInRange (glim::AppProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        fuzz::check (ranged != nullptr, "a parameter without a range");

        const auto normalised = ranged->getValue();
        fuzz::check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f,
                     "a parameter's normalised value outside 0..1");

        const auto& range = ranged->getNormalisableRange();
        const auto raw = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
        fuzz::check (std::isfinite (raw) && raw >= range.start && raw <= range.end,
                     "a parameter's value outside its range");
    }
}

juce::MemoryBlock saved (glim::AppProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseJuce();

    glim::AppProcessor loaded;
    loaded.setStateInformation (data, (int) size);
    checkParametersInRange (loaded);

    const auto first = saved (loaded);
    glim::AppProcessor reloaded;
    reloaded.setStateInformation (first.getData(), (int) first.getSize());
    checkParametersInRange (reloaded);

    fuzz::check (saved (reloaded) == first, "saving, loading and saving again changed the state");
    return 0;
}
