#include "core/SavedXmlCheck.h"

#include <cctype>

#include <algorithm>
#include <cstring>
#include <vector>

namespace glim
{

namespace
{
std::string atByte (const char* what, std::size_t offset)
{
    return std::string (what) + " at byte " + std::to_string (offset);
}

/** The length of the valid UTF-8 sequence at text[i], or 0 when it is not one (RFC 3629). */
std::size_t utf8SequenceLength (std::string_view text, std::size_t i)
{
    const auto byte = [&] (std::size_t k) { return (unsigned char) text[k]; };
    const auto isContinuation = [&] (std::size_t k) { return k < text.size() && (byte (k) & 0xc0) == 0x80; };
    const auto lead = byte (i);

    if (lead < 0x80)
        return 1;

    if (lead >= 0xc2 && lead <= 0xdf)
        return isContinuation (i + 1) ? 2 : 0;

    if (lead >= 0xe0 && lead <= 0xef)
    {
        if (! isContinuation (i + 1) || ! isContinuation (i + 2))
            return 0;

        const auto second = byte (i + 1);

        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f)) // overlong, surrogate
            return 0;

        return 3;
    }

    if (lead >= 0xf0 && lead <= 0xf4)
    {
        if (! isContinuation (i + 1) || ! isContinuation (i + 2) || ! isContinuation (i + 3))
            return 0;

        const auto second = byte (i + 1);

        if ((lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f)) // overlong, past U+10FFFF
            return 0;

        return 4;
    }

    return 0;
}

} // namespace

Outcome SavedXmlCheck::checkEncoding (std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        if (text[i] == 0)
            return Outcome::fail (atByte ("a zero byte", i));

        const auto length = utf8SequenceLength (text, i);

        if (length == 0)
            return Outcome::fail (atByte ("invalid UTF-8", i));

        i += length;
    }

    return Outcome::ok();
}

namespace
{
bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/**
    Walks the markup the way JUCE's parser splits it, to measure the nesting and to check each
    entity. Anything the app never writes and the parser would read in surprising ways (a '<'
    inside a tag, a document type declaration, an unknown entity) is refused.
*/
class MarkupScanner
{
public:
    explicit MarkupScanner (std::string_view textToScan)
        : text (textToScan)
    {
    }

    /** Fails with the first problem found. rootTagLimit: the byte by which the root element's
        start tag must end. */
    Outcome scan (std::size_t rootTagLimit)
    {
        rootLimit = rootTagLimit;

        // A byte order mark is skipped by the parser too.
        if (startsWith (0, "\xef\xbb\xbf"))
            position = 3;

        while (outcome.wasOk() && position < text.size())
        {
            if (text[position] == '<')
            {
                scanMarkup();
            }
            else if (text[position] == '&')
            {
                noteText (position);

                if (outcome.wasOk())
                    scanEntity();
            }
            else
            {
                if (! isSpace (text[position]))
                    noteText (position);

                ++position;
            }
        }

        if (outcome.wasOk() && ! sawElement)
            refuse ("no element");

        // JUCE's parser can loop at the end of a document whose elements are left open.
        if (outcome.wasOk() && depth > 0)
            refuse ("an element left open");

        return outcome;
    }

private:
    /** Ends the scan with the problem. */
    void refuse (std::string problem) { outcome = Outcome::fail (std::move (problem)); }

    bool startsWith (std::size_t at, std::string_view prefix) const
    {
        return text.substr (at, prefix.size()) == prefix;
    }

    /** Moves past the terminator; false (with the problem set) when there is none. */
    bool skipPast (std::string_view terminator, const char* what)
    {
        const auto end = text.find (terminator, position);

        if (end == std::string_view::npos)
        {
            refuse (atByte (what, position));
            return false;
        }

        position = end + terminator.size();
        return true;
    }

    void scanMarkup()
    {
        const auto start = position;

        if (startsWith (position, "<!--"))
        {
            position += 4;
            skipPast ("-->", "an unterminated comment");
        }
        else if (startsWith (position, "<?"))
        {
            // Only the declaration before the root is ever written; JUCE's parser can loop on one
            // inside the document.
            if (sawElement)
            {
                refuse (atByte ("a processing instruction inside the document", start));
                return;
            }

            position += 2;
            skipPast ("?>", "an unterminated processing instruction");
        }
        else if (startsWith (position, "<![CDATA["))
        {
            noteText (start);
            position += 9;
            skipPast ("]]>", "an unterminated CDATA section");
        }
        else if (startsWith (position, "<!"))
        {
            refuse (atByte ("a document type declaration", start));
        }
        else if (startsWith (position, "</"))
        {
            if (depth == 0)
                refuse (atByte ("a closing tag without an opening tag", start));
            else if (skipPast (">", "an unterminated closing tag"))
            {
                --depth;
                openElements.pop_back();
            }
        }
        else
        {
            scanOpeningTag();
        }
    }

    // JUCE's XML writer ends a line with a null pointer, and so crashes, on an element that follows
    // text and has elements of its own, as PropertiesFile writes one when it loads a stored value.
    // The app writes no text inside its elements: an element holding text and elements is refused.
    void noteText (std::size_t at)
    {
        if (openElements.empty())
            return;

        openElements.back().hasText = true;

        if (openElements.back().hasChild)
            refuse (atByte ("text and elements mixed in one element", at));
    }

    void noteChild (std::size_t at)
    {
        if (openElements.empty())
            return;

        openElements.back().hasChild = true;

        if (openElements.back().hasText)
            refuse (atByte ("text and elements mixed in one element", at));
    }

    static bool isNameByte (char c)
    {
        const auto u = (unsigned char) c;
        return u >= 0x80 || std::isalnum (u) != 0 || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    /** Moves past a name; false when there is none here. */
    bool skipName()
    {
        const auto start = position;

        while (position < text.size() && isNameByte (text[position]))
            ++position;

        return position > start;
    }

    void skipSpace()
    {
        while (position < text.size() && isSpace (text[position]))
            ++position;
    }

    // A tag is a name, then attributes written name="value" or name='value': JUCE's parser can
    // loop on an attribute written any other way.
    void scanOpeningTag()
    {
        const auto start = position++;
        const bool isRoot = ! sawElement;
        sawElement = true;
        noteChild (start);

        if (outcome.failed())
            return;

        if (! skipName())
        {
            refuse (atByte (position < text.size() ? "a tag without a name" : "an unterminated tag", start));
            return;
        }

        while (outcome.wasOk())
        {
            skipSpace();

            if (position >= text.size())
            {
                refuse (atByte ("an unterminated tag", start));
                return;
            }

            if (startsWith (position, "/>"))
            {
                position += 2;

                if (isRoot)
                    checkRootTagEnd (start);

                return;
            }

            if (text[position] == '>')
            {
                ++position;

                if (isRoot)
                    checkRootTagEnd (start);

                openElements.emplace_back();

                if (++depth > SavedXmlCheck::maxDepth)
                    refuse (atByte (("elements nested deeper than " + std::to_string (SavedXmlCheck::maxDepth)
                                     + " levels")
                                        .c_str(),
                                    start));
                return;
            }

            if (text[position] == '<')
            {
                refuse (atByte ("a '<' inside a tag", position));
                return;
            }

            const auto attribute = position;

            if (! skipName())
            {
                refuse (atByte ("a malformed attribute", attribute));
                return;
            }

            skipSpace();

            if (position >= text.size())
            {
                refuse (atByte ("an unterminated tag", start));
                return;
            }

            if (text[position] != '=')
            {
                refuse (atByte ("a malformed attribute", attribute));
                return;
            }

            ++position;
            skipSpace();

            if (position >= text.size())
            {
                refuse (atByte ("an unterminated tag", start));
                return;
            }

            if (text[position] != '"' && text[position] != '\'')
            {
                refuse (atByte ("a malformed attribute", attribute));
                return;
            }

            scanQuoted (text[position]);
        }
    }

    void checkRootTagEnd (std::size_t start)
    {
        if (position > rootLimit)
            refuse (atByte (
                ("a root element whose start tag ends past byte " + std::to_string (rootLimit)).c_str(),
                start));
    }

    void scanQuoted (char quote)
    {
        const auto start = position++;

        while (outcome.wasOk())
        {
            if (position >= text.size())
            {
                refuse (atByte ("an unterminated quoted value", start));
                return;
            }

            const auto c = text[position];

            if (c == quote)
            {
                ++position;
                return;
            }

            if (c == '&')
                scanEntity();
            else
                ++position;
        }
    }

    /** "&amp;" and its four siblings, "&#DDD;" or "&#xHHH;" naming a code point other than zero
        or a surrogate. */
    void scanEntity()
    {
        const auto start = position;

        for (const auto* name : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        {
            if (startsWith (position, name))
            {
                position += std::strlen (name);
                return;
            }
        }

        if (! startsWith (position, "&#"))
        {
            refuse (atByte ("an unknown entity", start));
            return;
        }

        position += 2;
        const bool isHex = position < text.size() && text[position] == 'x';

        if (isHex)
            ++position;

        const auto digitsStart = position;
        std::uint32_t code = 0;

        while (position < text.size() && position - digitsStart < 8
               && (isHex ? isHexDigit (text[position]) : (text[position] >= '0' && text[position] <= '9')))
        {
            const auto c = text[position++];
            const auto digit = (std::uint32_t) (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            code = code * (isHex ? 16u : 10u) + digit;
        }

        const bool isTerminated = position < text.size() && text[position] == ';';

        if (position == digitsStart || ! isTerminated || code == 0 || code > 0x10ffff
            || (code >= 0xd800 && code <= 0xdfff))
        {
            refuse (atByte ("a malformed character reference", start));
            return;
        }

        ++position;
    }

    std::string_view text;
    std::size_t position = 0;
    std::size_t rootLimit = std::string_view::npos;
    struct OpenElement
    {
        bool hasText = false;
        bool hasChild = false;
    };

    std::vector<OpenElement> openElements;
    int depth = 0;
    bool sawElement = false;
    Outcome outcome = Outcome::ok();
};

std::uint32_t readLittleEndian32 (const unsigned char* bytes)
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
           | ((std::uint32_t) bytes[3] << 24);
}
} // namespace

SavedXmlCheck::SavedXmlCheck (Outcome outcomeToUse, std::string_view textChecked)
    : outcome (std::move (outcomeToUse))
    , text (outcome.wasOk() ? textChecked : std::string_view())
{
}

SavedXmlCheck SavedXmlCheck::ofText (std::string_view text)
{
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

    auto outcome = checkEncoding (text);

    if (outcome.wasOk())
        outcome = MarkupScanner (text).scan (rootTagLimit);

    return { std::move (outcome), text };
}

SavedXmlCheck SavedXmlCheck::ofStateBlock (const void* data, std::size_t size)
{
    constexpr std::size_t headerSize = 8;
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (bytes == nullptr || size < headerSize)
        return { Outcome::fail ("a state shorter than its header"), {} };

    if (readLittleEndian32 (bytes) != stateBlockMagic)
        return { Outcome::fail ("a state without its magic number"), {} };

    if (size - headerSize > maxBytes)
        return { Outcome::fail ("a state larger than " + std::to_string (maxBytes) + " bytes"), {} };

    const auto length = (std::int32_t) readLittleEndian32 (bytes + 4);

    if (length <= 0)
        return { Outcome::fail ("a state whose length field is " + std::to_string (length)), {} };

    // A length past the block is cut to it, and the writer's terminating zero ends the text.
    std::string_view text (reinterpret_cast<const char*> (bytes + headerSize),
                           std::min ((std::size_t) length, size - headerSize));
    text = text.substr (0, text.find ('\0'));

    return ofText (text);
}

} // namespace glim
