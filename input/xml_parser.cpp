#include "input/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include "conversion/ascii_case.h"
#include "conversion/code_page.h"

namespace velkor {

namespace {

// Between an element's namespace and its local name in what expat reports;
// no namespace name can hold it (XML 1.0 has no such character).
constexpr XML_Char kSeparator = '\x01';

// Pieces handed to expat at most (it counts a piece's length in an int).
constexpr std::size_t kMaxPiece = std::size_t{1} << 24;

// Expat's reasons in the program's language alone (Windows-1252 bytes); a
// reason this table does not know is named by expat's number.
std::string ReasonOf(XML_Error code) {
    const char* german = nullptr;
    switch (code) {
        case XML_ERROR_NO_MEMORY:
            german = "zu wenig Speicher";
            break;
        case XML_ERROR_SYNTAX:
            german = "Syntaxfehler";
            break;
        case XML_ERROR_NO_ELEMENTS:
            german = "kein Element gefunden";
            break;
        case XML_ERROR_INVALID_TOKEN:
            german = "ung\xFCltiges Zeichen oder Token";
            break;
        case XML_ERROR_UNCLOSED_TOKEN:
            german = "nicht abgeschlossenes Token";
            break;
        case XML_ERROR_PARTIAL_CHAR:
            german = "unvollst\xE4ndiges Zeichen";
            break;
        case XML_ERROR_TAG_MISMATCH:
            german = "End-Tag passt nicht zum Start-Tag";
            break;
        case XML_ERROR_DUPLICATE_ATTRIBUTE:
            german = "doppeltes Attribut";
            break;
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
            german = "Daten nach dem Wurzelelement";
            break;
        case XML_ERROR_UNDEFINED_ENTITY:
            german = "undefinierte Entity";
            break;
        case XML_ERROR_RECURSIVE_ENTITY_REF:
            german = "rekursiver Entity-Verweis";
            break;
        case XML_ERROR_BAD_CHAR_REF:
            german = "Verweis auf ein ung\xFCltiges Zeichen";
            break;
        case XML_ERROR_MISPLACED_XML_PI:
            german = "XML-Deklaration nicht am Anfang";
            break;
        case XML_ERROR_UNKNOWN_ENCODING:
            german = "unbekannte Kodierung";
            break;
        case XML_ERROR_INCORRECT_ENCODING:
            german = "Kodierung passt nicht zur Deklaration";
            break;
        case XML_ERROR_UNCLOSED_CDATA_SECTION:
            german = "nicht abgeschlossener CDATA-Abschnitt";
            break;
        case XML_ERROR_UNBOUND_PREFIX:
            german =
                "Pr\xE4"
                "fix ohne Namensraum";
            break;
        case XML_ERROR_UNDECLARING_PREFIX:
            german =
                "Pr\xE4"
                "fix kann nicht aufgehoben werden";
            break;
        case XML_ERROR_XML_DECL:
            german = "fehlerhafte XML-Deklaration";
            break;
        case XML_ERROR_RESERVED_PREFIX_XML:
        case XML_ERROR_RESERVED_PREFIX_XMLNS:
        case XML_ERROR_RESERVED_NAMESPACE_URI:
            german =
                "reservierter Namensraum oder Pr\xE4"
                "fix";
            break;
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
            german = "zu starke Vervielfachung durch Entities";
            break;
        default:
            return "fehlerhaftes XML (Fehler " + std::to_string(static_cast<int>(code)) + ")";
    }
    return german;
}

// Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; Windows-1252,
// the code page of exports, is taught here. Any other is refused.
int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const std::string_view encoding(name);
    if (!EqualsIgnoringAsciiCase(encoding, "windows-1252") && !EqualsIgnoringAsciiCase(encoding, "cp1252")) {
        return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
        info->map[byte] = static_cast<int>(CodePointOf(static_cast<unsigned char>(byte)));
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// A parser as every use here sets it up: the program's encodings, no
// external entity or DTD ever read; namespaces reported where asked.
XML_Parser NewExpat(const char* encoding, bool namespaces, void* user) {
    XML_Parser xml = namespaces ? XML_ParserCreateNS(encoding, kSeparator) : XML_ParserCreate(encoding);
    if (!xml) throw std::bad_alloc();
    XML_SetUserData(xml, user);
    XML_SetUnknownEncodingHandler(xml, OnUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(xml, XML_PARAM_ENTITY_PARSING_NEVER);
#ifdef __EMSCRIPTEN__
    // The page has no /dev/urandom for expat's hash salt; the browser's
    // random numbers serve (the salt only makes crafted collisions hard).
    XML_SetHashSalt(xml, static_cast<unsigned long>(emscripten_random() * 4294967295.0) | 1u);
#endif
    return xml;
}

}  // namespace

struct XmlParser::Expat {
    Expat(Handlers& handlers, bool utf8Only)
        : handlers(handlers), xml(NewExpat(utf8Only ? "UTF-8" : nullptr, true, this)) {
        XML_SetElementHandler(xml, OnStart, OnEnd);
        XML_SetStartDoctypeDeclHandler(xml, OnDoctype);
        // Every token is reported whole to one of these, and every other
        // event (text nobody reads, white space) to the default handler, so
        // that each is seen to end. Entities stay expanded: there are none.
        XML_SetCommentHandler(xml,
                              [](void* self, const XML_Char*) { static_cast<Expat*>(self)->Reached(true); });
        XML_SetProcessingInstructionHandler(xml, [](void* self, const XML_Char*, const XML_Char*) {
            static_cast<Expat*>(self)->Reached(true);
        });
        XML_SetXmlDeclHandler(xml, [](void* self, const XML_Char*, const XML_Char*, int) {
            static_cast<Expat*>(self)->Reached(true);
        });
        XML_SetDefaultHandlerExpand(
            xml, [](void* self, const XML_Char*, int) { static_cast<Expat*>(self)->Reached(false); });
    }
    ~Expat() { XML_ParserFree(xml); }

    // An exception must not cross expat's C frames: it is kept, the parse
    // stopped, and it is thrown again once expat has returned.
    template <typename Step>
    static void Guarded(void* self, bool token, const Step& step) {
        auto& expat = *static_cast<Expat*>(self);
        if (!expat.Reached(token) || expat.failure) return;
        try {
            step(expat.handlers);
        } catch (...) {
            expat.failure = std::current_exception();
            XML_StopParser(expat.xml, XML_FALSE);
        }
    }
    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        Guarded(self, true, [&](Handlers& handlers) { handlers.StartElement(name, attributes); });
    }
    static void OnEnd(void* self, const XML_Char*) {
        Guarded(self, true, [](Handlers& handlers) { handlers.EndElement(); });
    }
    static void OnText(void* self, const XML_Char* text, int length) {
        Guarded(self, false, [&](Handlers& handlers) {
            handlers.Text({text, static_cast<std::size_t>(length)});
        });
    }
    // No real GPX has a document type.
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Expat*>(self)->Refuse("eine Dokumenttypdeklaration ist nicht erlaubt");
    }

    // Notes where the current event ends: what expat holds past the last
    // one is an unfinished token. A whole token (not text, which comes in
    // pieces of any size) longer than the limit is refused here. False
    // once the parse is refused.
    bool Reached(bool token) {
        if (!refusal.reason.empty()) return false;
        const XML_Index at = XML_GetCurrentByteIndex(xml);
        const int count = XML_GetCurrentByteCount(xml);
        if (at < 0 || count < 0) return true;
        if (token && static_cast<std::uint64_t>(count) > kMaxToken) {
            RefuseTooLong();
            return false;
        }
        reached = std::max(reached, static_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(count));
        return true;
    }
    void RefuseTooLong() {
        Refuse("ein XML-Token ist l\xE4nger als " + std::to_string(kMaxToken) + " Bytes");
    }

    std::size_t Line() const { return static_cast<std::size_t>(XML_GetCurrentLineNumber(xml)); }
    std::size_t Column() const { return static_cast<std::size_t>(XML_GetCurrentColumnNumber(xml)) + 1; }

    void Refuse(std::string reason) {
        if (!refusal.reason.empty()) return;
        refusal = {Line(), Column(), std::move(reason)};
        XML_StopParser(xml, XML_FALSE);
    }

    Handlers& handlers;
    XML_Parser xml = nullptr;
    XmlRefusal refusal;
    std::exception_ptr failure;
    std::uint64_t reached = 0;
};

XmlParser::XmlParser(Handlers& handlers, bool utf8Only)
    : expat_(std::make_unique<Expat>(handlers, utf8Only)) {}

XmlParser::~XmlParser() = default;

void XmlParser::Refuse(std::string reason) { expat_->Refuse(std::move(reason)); }

std::size_t XmlParser::Line() const { return expat_->Line(); }

std::uint64_t XmlParser::EventStart() const {
    return static_cast<std::uint64_t>(std::max<XML_Index>(XML_GetCurrentByteIndex(expat_->xml), 0));
}

std::uint64_t XmlParser::EventEnd() const {
    return EventStart() + static_cast<std::uint64_t>(std::max(XML_GetCurrentByteCount(expat_->xml), 0));
}

void XmlParser::WantText(bool wanted) {
    XML_SetCharacterDataHandler(expat_->xml, wanted ? Expat::OnText : nullptr);
}

void XmlParser::Parse(std::string_view bytes, bool final) {
    Expat& expat = *expat_;
    if (!expat.refusal.reason.empty()) throw expat.refusal;
    const std::uint64_t before = pending_;
    const XML_Status status = XML_Parse(expat.xml, bytes.data(), static_cast<int>(bytes.size()), final);
    if (expat.failure) std::rethrow_exception(std::exchange(expat.failure, nullptr));
    if (status != XML_STATUS_OK) {
        if (expat.refusal.reason.empty()) {
            expat.refusal = {expat.Line(), expat.Column(), ReasonOf(XML_GetErrorCode(expat.xml))};
        }
        throw expat.refusal;
    }
    fed_ += bytes.size();
    pending_ = fed_ - std::min(expat.reached, fed_);
    // Expat may put off scanning an unfinished token again until the bytes
    // it holds have doubled; a call that hands over fewer tells nothing of
    // the token's length.
    if (pending_ > kMaxToken && (final || bytes.size() >= before)) {
        expat.RefuseTooLong();
        throw expat.refusal;
    }
}

void XmlParser::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        // While a token is unfinished, no more is handed over than takes it
        // one byte past the limit, so that the parse may tell a token too
        // long; where it could not, the bytes are gathered as before.
        std::size_t size = std::min(bytes.size(), kMaxPiece);
        const std::uint64_t held = pending_ + gathered_.size();
        if (pending_ > 0 && held <= kMaxToken) size = std::min<std::uint64_t>(size, kMaxToken + 1 - held);
        const std::string_view piece = bytes.substr(0, size);
        bytes.remove_prefix(size);
        // Gathered until the bytes are as many as the token's.
        const std::size_t after = gathered_.size() + piece.size();
        const bool pastLimit = pending_ <= kMaxToken && pending_ + after > kMaxToken;
        if (after < pending_ && !pastLimit) {
            gathered_.append(piece);
        } else if (gathered_.empty()) {
            Parse(piece, false);
        } else {
            gathered_.append(piece);
            const std::string gathered = std::exchange(gathered_, {});
            Parse(gathered, false);
        }
    }
}

void XmlParser::Flush() {
    if (gathered_.empty()) return;
    const std::string gathered = std::exchange(gathered_, {});
    Parse(gathered, false);
}

void XmlParser::Finish() {
    const std::string gathered = std::exchange(gathered_, {});
    Parse(gathered, true);
}

std::string DeclaredEncoding(std::string_view head) {
    struct Declaration {
        XML_Parser xml = nullptr;
        std::string encoding;
    } declaration;
    declaration.xml = NewExpat(nullptr, false, &declaration);
    XML_SetXmlDeclHandler(declaration.xml, [](void* self, const XML_Char*, const XML_Char* encoding, int) {
        auto& declaration = *static_cast<Declaration*>(self);
        if (encoding) declaration.encoding = encoding;
        XML_StopParser(declaration.xml, XML_FALSE);
    });
    // Whatever comes first after the declaration's place ends the look.
    XML_SetStartElementHandler(declaration.xml, [](void* self, const XML_Char*, const XML_Char**) {
        XML_StopParser(static_cast<Declaration*>(self)->xml, XML_FALSE);
    });
    head = head.substr(0, 4096);
    XML_Parse(declaration.xml, head.data(), static_cast<int>(head.size()), XML_FALSE);
    XML_ParserFree(declaration.xml);
    return declaration.encoding;
}

std::optional<std::string> XmlTextInUtf8(std::string_view bytes) {
    struct Decoding {
        XML_Parser xml = nullptr;
        std::string text;
        bool refused = false;
    } decoding;
    decoding.xml = NewExpat(nullptr, false, &decoding);
    // With no other handler, expat hands every piece of the document to the
    // default handler, converted into UTF-8.
    XML_SetDefaultHandler(decoding.xml, [](void* self, const XML_Char* text, int length) {
        static_cast<Decoding*>(self)->text.append(text, static_cast<std::size_t>(length));
    });
    XML_SetStartDoctypeDeclHandler(decoding.xml,
                                   [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                                       auto& decoding = *static_cast<Decoding*>(self);
                                       decoding.refused = true;
                                       XML_StopParser(decoding.xml, XML_FALSE);
                                   });
    decoding.text.reserve(bytes.size());
    bool ok = true;
    do {
        const std::string_view piece = bytes.substr(0, kMaxPiece);
        bytes.remove_prefix(piece.size());
        ok = XML_Parse(decoding.xml, piece.data(), static_cast<int>(piece.size()), bytes.empty()) ==
             XML_STATUS_OK;
    } while (ok && !bytes.empty());
    XML_ParserFree(decoding.xml);
    if (!ok || decoding.refused) return std::nullopt;
    return std::move(decoding.text);
}

}  // namespace velkor
