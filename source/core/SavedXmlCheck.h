#pragma once

#include "core/MarkupScanner.h"
#include "core/Outcome.h"
#include "core/SavedStateBlock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glim
{

/**
    Checks saved XML (a settings file, or a processor state block) before any XML parser sees
    it. JUCE's parser can spin forever on invalid UTF-8, read past the end of a character cut
    by the buffer's end, recurse until the stack overflows on deep nesting, and read other
    files through a document type declaration; none of that reaches it through this check.

    Accepted: strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF), no zero
    byte, at most maxBytes, elements nested at most maxDepth deep, no document type declaration,
    no element holding both text and elements (JUCE's writer crashes on some), and only the five
    predefined entities and well-formed character references. Comments, processing instructions
    and CDATA sections are skipped. A file's contents are checked as JUCE reads a file, whose
    first fileHeadBytes must hold the root element's start tag.

    The jobs are done by Utf8Check (the encoding), MarkupScanner (the markup) and SavedStateBlock
    (a state block's text); this puts them in order.

    A value: the result of one check. Pure; any thread.
*/
class SavedXmlCheck
{
public:
    /** Far above anything a settings file or a state of this app holds (a few KiB). */
    static constexpr std::size_t maxBytes = 1024 * 1024;

    static constexpr int maxDepth = MarkupScanner::maxDepth;

    /** The first four bytes of a state block written by juce::AudioProcessor::copyXmlToBinary. */
    static constexpr std::uint32_t stateBlockMagic = SavedStateBlock::magic;

    /** JUCE's XmlDocument, reading a file, first parses only this many bytes of it alone to find
        the root element (PropertiesFile loads through it): a root start tag that ends past them
        is not found, and one with a character cut at their end is read past the buffer's end. */
    static constexpr std::size_t fileHeadBytes = 8192;

    /** Checks XML text; an empty text is invalid. */
    static SavedXmlCheck ofText (std::string_view text);

    /** Checks the whole contents of a file that JUCE's XmlDocument will read from the file: as
        ofText, and the root element's start tag must end within the first fileHeadBytes. */
    static SavedXmlCheck ofFile (std::string_view contents);

    /** Checks a state block: its magic number, its size, and the text of the length its field
        names (cut to the block, and ended by a zero byte as the writer ends it). */
    static SavedXmlCheck ofStateBlock (const void* data, std::size_t size);

    bool isValid() const noexcept { return outcome.wasOk(); }

    /** What is wrong, in a few words (for the log), or empty when valid. */
    const std::string& getProblem() const noexcept { return outcome.getErrorMessage(); }

    /** The text an XML parser may read: all of it, or the state block's text. Empty when invalid.
        Points into the checked bytes. */
    std::string_view getText() const noexcept { return text; }

private:
    SavedXmlCheck (Outcome outcomeFound, std::string_view textChecked);

    static SavedXmlCheck check (std::string_view text, std::size_t rootTagLimit);

    Outcome outcome;
    std::string_view text;
};

} // namespace glim
