#include "editor/KeywordHighlighter.h"

namespace glim
{

namespace
{
const juce::StringArray& keyWords()
{
    static const juce::StringArray words{ "LAUNCHPAD", "VIRTUAL MIDI PORT", "MCU METER" };
    return words;
}
} // namespace

void appendHighlighted (juce::AttributedString& target, const juce::String& text,
                        const juce::Font& normalFont, const juce::Font& highlightFont,
                        juce::Colour normalColour, juce::Colour highlightColour)
{
    const auto& words = keyWords();
    int position = 0;

    for (;;)
    {
        int found = -1;
        int foundWord = -1;

        // Earliest occurrence wins; on a tie the word listed first does.
        for (int w = 0; w < words.size(); ++w)
        {
            const auto index = text.indexOf (position, words[w]);

            if (index >= 0 && (found < 0 || index < found))
            {
                found = index;
                foundWord = w;
            }
        }

        const auto plainEnd = found >= 0 ? found : text.length();

        if (plainEnd > position)
            target.append (text.substring (position, plainEnd), normalFont, normalColour);

        if (found < 0)
            return;

        target.append (words[foundWord], highlightFont, highlightColour);
        position = found + words[foundWord].length();
    }
}

} // namespace glim
