/*
 * Parses a complete document with one Expat call and passes its elements and text to an
 * XmlHandler. parseXml first checks the raw text, then registers callbacks that share one
 * ParseState. Events for the handler go through deliver, which ends the parse when the handler
 * returns false or throws. The string views built in the callbacks point into Expat's buffers,
 * which last only for that callback.
 */
#include "platform/xml/XmlReader.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace kelmo {

namespace {

// Expat joins a namespace URI and a local name with this separator. A control
// character that XML 1.0 forbids everywhere can never be part of a URI, so the split
// is unambiguous.
constexpr char kSeparator = '\x01';

// "urn:a", the separator and "title" split into URI "urn:a" and local name "title"; a name without
// a separator gets an empty URI.
XmlName splitName(const XML_Char* raw) {
    const std::string_view full(raw);
    const auto cut = full.rfind(kSeparator);
    if (cut == std::string_view::npos) return {{}, full};
    return {full.substr(0, cut), full.substr(cut + 1)};
}

struct ParseState {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    bool stopped = false;

    void stop() {
        if (stopped) return;
        stopped = true;
        // XML_FALSE makes the stop final: the parse is aborted and cannot be resumed.
        XML_StopParser(parser, XML_FALSE);
    }

    template <typename Call>
    void deliver(Call&& call) {
        // Expat may still make a few callbacks after being stopped; they must not reach the
        // handler.
        if (stopped) return;
        bool keepGoing = false;
        try {
            keepGoing = call();
        } catch (...) {
            keepGoing = false;
        }
        if (!keepGoing) stop();
    }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<ParseState*>(data);
    state.deliver([&] {
        std::vector<XmlAttribute> items;
        // Expat passes names and values alternately in one array, ended by a null name.
        for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
            items.push_back({splitName(pair[0]), std::string_view(pair[1])});
        }
        return state.handler->startElement(splitName(name), XmlAttributes(std::move(items)));
    });
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& state = *static_cast<ParseState*>(data);
    state.deliver([&] { return state.handler->endElement(splitName(name)); });
}

// The text is not null-terminated, and one stretch of text may arrive in several calls.
void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    state.deliver([&] {
        return state.handler->characters(std::string_view(text, static_cast<std::size_t>(length)));
    });
}

// A document type or an entity declaration slipping past the text check still stops
// the parse: nothing may be declared.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<ParseState*>(data)->stop();
}

void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<ParseState*>(data)->stop();
}

// The error status makes Expat fail the parse instead of skipping the entity.
int XMLCALL refuseExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::optional<std::string_view> XmlAttributes::find(std::string_view localName) const {
    for (const auto& item : items_) {
        // An attribute with a namespace is passed over even when its local name matches.
        if (item.name.namespaceURI.empty() && item.name.localName == localName) return item.value;
    }
    return std::nullopt;
}

// This is a plain byte search, so the markup is refused even inside a comment or CDATA section.
// The zero-byte test also catches ASCII text stored as UTF-16, where the two searches would find
// nothing.
bool xmlHoldsForbiddenMarkup(std::string_view document) {
    return document.find('\0') != std::string_view::npos || document.find("<!DOCTYPE") != std::string_view::npos ||
           document.find("<!ENTITY") != std::string_view::npos;
}

bool parseXml(std::string_view document, XmlHandler& handler) {
    if (xmlHoldsForbiddenMarkup(document)) return false;
    // XML_Parse takes its length as an int, so a larger size would not survive the cast below.
    if (document.size() > static_cast<std::size_t>(INT_MAX)) return false;

    const XML_Char separator[] = {kSeparator, '\0'};
    // The encoding given here overrides the document's own declaration.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS("UTF-8", separator[0]));
    if (!parser) return false;

    ParseState state;
    state.parser = parser.get();
    state.handler = &handler;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
    XML_SetExternalEntityRefHandler(parser.get(), refuseExternalEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_TRUE marks this as the last piece, so a document cut off early, or an empty one, is an
    // error.
    const auto status = XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE);
    // On false, the handler may already have received the events before the failure, so its
    // partial results must be discarded by the caller.
    return status == XML_STATUS_OK && !state.stopped;
}

}  // namespace kelmo
