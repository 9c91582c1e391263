#pragma once

#include "core/Outcome.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glim
{

/**
    Walks XML markup the way JUCE's parser splits it, to measure the nesting and to check each
    tag and entity. Anything the app never writes and the parser would read in surprising ways (a
    '<' inside a tag, a document type declaration, an unknown entity, an attribute not written
    name="value", a processing instruction inside the document, elements left open) is refused.
    The text must be valid UTF-8 already (Utf8Check).

    One scan per scanner. Pure; any thread.
*/
class MarkupScanner
{
public:
    /** Far above the app's own nesting (four levels) and far below what overflows the stack of
        a recursive parser (tens of thousands of levels). */
    static constexpr int maxDepth = 256;

    explicit MarkupScanner (std::string_view textToScan);

    /** Fails with the first problem found ("... at byte N"). rootTagLimit: the byte by which the
        root element's start tag must end. */
    Outcome scan (std::size_t rootTagLimit);

private:
    struct OpenElement
    {
        bool hasText = false;
        bool hasChild = false;
    };

    /** Ends the scan with the problem. */
    void refuse (std::string problem);
    void refuse (const std::string& what, std::size_t at);

    bool startsWith (std::size_t at, std::string_view prefix) const;

    /** Moves past the terminator; false (with the scan refused) when there is none. */
    bool skipPast (std::string_view terminator, const char* what);

    /** Moves past a name; false when there is none here. */
    bool skipName();
    void skipSpace();

    void scanMarkup();
    void noteText (std::size_t at);
    void noteChild (std::size_t at);

    void scanOpeningTag();

    /** True, with the scan refused, when the text ends inside the tag that starts at tagStart. */
    bool endsInsideTag (std::size_t tagStart);

    /** An attribute of the tag that starts at tagStart, written name="value" or name='value'. */
    void scanAttribute (std::size_t tagStart);

    /** The end of the opening tag that starts at tagStart: "/>" closes its element, ">" opens it. */
    void endOpeningTag (std::size_t tagStart, bool isRoot);

    void checkRootTagEnd (std::size_t tagStart);
    void scanQuoted (char quote);
    void scanEntity();

    static bool isNameByte (char c);
    static bool isSpace (char c);
    static bool isHexDigit (char c);

    std::string_view text;
    std::size_t position = 0;
    std::size_t rootLimit = std::string_view::npos;
    std::vector<OpenElement> openElements;
    int depth = 0;
    bool sawElement = false;
    Outcome outcome = Outcome::ok();
};

} // namespace glim
