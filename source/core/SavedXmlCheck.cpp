/*
 * Every entry point ends in check. check rejects empty or oversized text, then runs the UTF-8
 * check and, only when that passes, the markup scan. A state block is first unwrapped by
 * SavedStateBlock, and its text is then checked as ofText checks it.
 */
#include "core/SavedXmlCheck.h"

#include "core/Utf8Check.h"

namespace glim
{

SavedXmlCheck::SavedXmlCheck (Outcome outcomeToUse, std::string_view textChecked)
    : outcome (std::move (outcomeToUse))
    , text (outcome.wasOk() ? textChecked : std::string_view())
{
}

SavedXmlCheck SavedXmlCheck::ofText (std::string_view text)
{
    // npos sets no limit on where the root start tag may end.
    return check (text, std::string_view::npos);
}

SavedXmlCheck SavedXmlCheck::ofFile (std::string_view contents)
{
    return check (contents, fileHeadBytes);
}

SavedXmlCheck SavedXmlCheck::check (std::string_view text, std::size_t rootTagLimit)
{
    if (text.empty())
        return { Outcome::fail ("no content"), text };

    if (text.size() > maxBytes)
        return { Outcome::fail ("larger than " + std::to_string (maxBytes) + " bytes"), text };

    auto outcome = Utf8Check::check (text);

    if (outcome.wasOk())
        outcome = MarkupScanner (text).scan (rootTagLimit);

    return { std::move (outcome), text };
}

SavedXmlCheck SavedXmlCheck::ofStateBlock (const void* data, std::size_t size)
{
    const auto block = SavedStateBlock::read (data, size, maxBytes);

    if (block.getOutcome().failed())
        return { block.getOutcome(), {} };

    return ofText (block.getText());
}

} // namespace glim
