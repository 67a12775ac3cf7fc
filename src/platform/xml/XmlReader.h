#pragma once
// Event-driven reading of one small XML document through expat, with namespaces
// processed and nothing that can reach outside the document: a document holding a
// NUL character, a "<!DOCTYPE" or an "<!ENTITY" is refused before parsing, so no
// entity can be declared, and external entities are never resolved.
#include <optional>
#include <string_view>
#include <vector>

namespace kelmo {

// A name after namespace processing: the prefix is gone, the namespace URI (empty
// for a name in no namespace) is kept apart from the local name.
struct XmlName {
    std::string_view namespaceURI;
    std::string_view localName;
};

struct XmlAttribute {
    XmlName name;
    std::string_view value;
};

// The attributes of one start tag, in document order, valid during the event only.
class XmlAttributes {
public:
    explicit XmlAttributes(std::vector<XmlAttribute> items) : items_(std::move(items)) {}
    // The value of the attribute with this local name and no namespace (a prefixed
    // attribute such as "a:name" never answers for "name").
    std::optional<std::string_view> find(std::string_view localName) const;
    const std::vector<XmlAttribute>& items() const { return items_; }

private:
    std::vector<XmlAttribute> items_;
};

// Receives the events of one parse. Returning false from any event stops the parse,
// which then fails.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual bool startElement(const XmlName& name, const XmlAttributes& attributes) = 0;
    virtual bool endElement(const XmlName& name) = 0;
    // Character data (entity and character references resolved, CDATA sections
    // included), possibly split into several calls.
    virtual bool characters(std::string_view text) = 0;
};

// The bytes a parse refuses outright: a NUL character, "<!DOCTYPE" or "<!ENTITY"
// (compared as written).
bool xmlHoldsForbiddenMarkup(std::string_view document);

// Parses one whole document, read as UTF-8 whatever its declaration says. True when
// it is well-formed, was not refused and no event stopped it.
bool parseXml(std::string_view document, XmlHandler& handler);

}  // namespace kelmo
