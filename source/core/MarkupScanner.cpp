#include "core/MarkupScanner.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace glim
{

MarkupScanner::MarkupScanner (std::string_view textToScan)
    : text (textToScan)
{
}

Outcome MarkupScanner::scan (std::size_t rootTagLimit)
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

void MarkupScanner::refuse (std::string problem)
{
    outcome = Outcome::fail (std::move (problem));
}

void MarkupScanner::refuse (const std::string& what, std::size_t at)
{
    refuse (what + " at byte " + std::to_string (at));
}

bool MarkupScanner::startsWith (std::size_t at, std::string_view prefix) const
{
    return text.substr (at, prefix.size()) == prefix;
}

bool MarkupScanner::skipPast (std::string_view terminator, const char* what)
{
    const auto end = text.find (terminator, position);

    if (end == std::string_view::npos)
    {
        refuse (what, position);
        return false;
    }

    position = end + terminator.size();
    return true;
}

bool MarkupScanner::skipName()
{
    const auto start = position;

    while (position < text.size() && isNameByte (text[position]))
        ++position;

    return position > start;
}

void MarkupScanner::skipSpace()
{
    while (position < text.size() && isSpace (text[position]))
        ++position;
}

void MarkupScanner::scanMarkup()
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
            refuse ("a processing instruction inside the document", start);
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
        refuse ("a document type declaration", start);
    }
    else if (startsWith (position, "</"))
    {
        if (depth == 0)
            refuse ("a closing tag without an opening tag", start);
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
void MarkupScanner::noteText (std::size_t at)
{
    if (openElements.empty())
        return;

    openElements.back().hasText = true;

    if (openElements.back().hasChild)
        refuse ("text and elements mixed in one element", at);
}

void MarkupScanner::noteChild (std::size_t at)
{
    if (openElements.empty())
        return;

    openElements.back().hasChild = true;

    if (openElements.back().hasText)
        refuse ("text and elements mixed in one element", at);
}

// A tag is a name, then attributes written name="value" or name='value': JUCE's parser can
// loop on an attribute written any other way.
void MarkupScanner::scanOpeningTag()
{
    const auto start = position++;
    const bool isRoot = ! sawElement;
    sawElement = true;
    noteChild (start);

    if (outcome.failed())
        return;

    if (! skipName())
    {
        if (! endsInsideTag (start))
            refuse ("a tag without a name", start);

        return;
    }

    while (outcome.wasOk())
    {
        skipSpace();

        if (endsInsideTag (start))
            return;

        if (startsWith (position, "/>") || text[position] == '>')
        {
            endOpeningTag (start, isRoot);
            return;
        }

        if (text[position] == '<')
        {
            refuse ("a '<' inside a tag", position);
            return;
        }

        scanAttribute (start);
    }
}

bool MarkupScanner::endsInsideTag (std::size_t tagStart)
{
    if (position < text.size())
        return false;

    refuse ("an unterminated tag", tagStart);
    return true;
}

void MarkupScanner::scanAttribute (std::size_t tagStart)
{
    const auto attribute = position;

    if (! skipName())
    {
        refuse ("a malformed attribute", attribute);
        return;
    }

    skipSpace();

    if (endsInsideTag (tagStart))
        return;

    if (text[position] != '=')
    {
        refuse ("a malformed attribute", attribute);
        return;
    }

    ++position;
    skipSpace();

    if (endsInsideTag (tagStart))
        return;

    if (text[position] != '"' && text[position] != '\'')
    {
        refuse ("a malformed attribute", attribute);
        return;
    }

    scanQuoted (text[position]);
}

void MarkupScanner::endOpeningTag (std::size_t tagStart, bool isRoot)
{
    const bool opensElement = text[position] == '>';
    position += opensElement ? 1 : 2;

    if (isRoot)
        checkRootTagEnd (tagStart);

    if (! opensElement)
        return;

    openElements.emplace_back();

    if (++depth > maxDepth)
        refuse ("elements nested deeper than " + std::to_string (maxDepth) + " levels", tagStart);
}

void MarkupScanner::checkRootTagEnd (std::size_t tagStart)
{
    if (position > rootLimit)
        refuse ("a root element whose start tag ends past byte " + std::to_string (rootLimit), tagStart);
}

void MarkupScanner::scanQuoted (char quote)
{
    const auto start = position++;

    while (outcome.wasOk())
    {
        if (position >= text.size())
        {
            refuse ("an unterminated quoted value", start);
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

/** "&amp;" and its four siblings, "&#DDD;" or "&#xHHH;" naming a code point other than zero or a
    surrogate. */
void MarkupScanner::scanEntity()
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
        refuse ("an unknown entity", start);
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
        refuse ("a malformed character reference", start);
        return;
    }

    ++position;
}

bool MarkupScanner::isNameByte (char c)
{
    const auto u = (unsigned char) c;
    return u >= 0x80 || std::isalnum (u) != 0 || c == '_' || c == '-' || c == ':' || c == '.';
}

bool MarkupScanner::isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool MarkupScanner::isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace glim
