#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velkor {

// Where and why XML is refused: the line, the column (in bytes, from 1)
// and the reason in German, expat's own name of it in parentheses.
struct XmlRefusal {
    std::size_t line = 0, column = 0;
    std::string reason;
};

// Expat, set up as every reader of the program uses it: namespaces
// reported as "space\x01local", no document type declaration (refusing it
// closes the door on entity expansion and external entities at once), no
// external entity ever read, Windows-1252 read besides expat's own
// encodings, and no single token longer than kMaxToken bytes.
//
// Bytes come in pieces of any size. While a token stays unfinished, the
// following bytes are gathered until they are at least as many as the
// token's, and only then handed to expat, which scans an unfinished token
// anew on every call (or puts that off until it holds twice the bytes): so
// the work stays linear in the input however long a token is. The
// unfinished token's bytes are those past the end of the last event expat
// reported, as its handlers are told it.
class XmlParser {
public:
    // A token longer than this (an attribute, a comment, a tag) is refused:
    // as libxml2's limit for a text node, and far beyond any GPX's.
    static constexpr std::size_t kMaxToken = 10'000'000;

    struct Handlers {
        virtual ~Handlers() = default;
        // name is "space\x01local" or "local"; attributes as expat gives them.
        virtual void StartElement(std::string_view name, const char** attributes) = 0;
        virtual void EndElement() = 0;
        // Character data, UTF-8, in pieces of any size.
        virtual void Text(std::string_view utf8) = 0;
    };

    // utf8Only: read the bytes as UTF-8 whatever the document declares (text
    // that was decoded for showing it).
    XmlParser(Handlers& handlers, bool utf8Only = false);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Throw XmlRefusal; after that the parser takes nothing more. An
    // exception that a handler throws is thrown again from here.
    void Feed(std::string_view bytes);
    // Hands expat the bytes gathered behind an unfinished token, without
    // ending the document: where the bytes fed so far end exactly after an
    // event, its handlers have been told it afterwards.
    void Flush();
    void Finish();

    // For handlers: stops the parse with this reason, at the current place.
    void Refuse(std::string reason);
    // For handlers: the line of the current event.
    std::size_t Line() const;
    // For handlers: where the current event begins and ends, in bytes from
    // the first byte fed.
    std::uint64_t EventStart() const;
    std::uint64_t EventEnd() const;
    // Whether Text is called from here on (at first it is not): character
    // data nobody reads is not handed over.
    void WantText(bool wanted);

private:
    struct Expat;
    void Parse(std::string_view bytes, bool final);

    std::unique_ptr<Expat> expat_;
    std::string gathered_;  // bytes held while a long token is unfinished
    std::uint64_t fed_ = 0;
    // Bytes expat holds past the last event it reported: the unfinished
    // token's, once expat has scanned them.
    std::uint64_t pending_ = 0;
};

// The encoding an XML declaration at the start of head names; empty where
// there is none or it names none (then the document is UTF-8 or UTF-16, as
// its first bytes tell).
std::string DeclaredEncoding(std::string_view head);

// The text of an XML document in UTF-8 as it stands (markup, references
// and line breaks untouched), decoded from its encoding as the parser
// decodes it; null for bytes that are no well-formed XML or hold a
// document type declaration.
std::optional<std::string> XmlTextInUtf8(std::string_view bytes);

}  // namespace velkor
