/*
 * Parses short documents and checks the events a handler receives, from resolved names and text to
 * where a parse ends. Recorder turns callbacks into lines of text, so a whole parse compares as a
 * list of strings. parseXml returns false for malformed input, for forbidden markup and for a
 * handler that stops it; forbidden markup must in addition produce no event.
 */
#include "platform/xml/XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmo {
namespace {

// Records every event as one line, and can stop at a chosen element.
class Recorder : public XmlHandler {
public:
    std::vector<std::string> events;
    // Empty by default, which matches no element name, so the parse runs to its end.
    std::string stopAt;

    bool startElement(const XmlName& name, const XmlAttributes& attributes) override {
        std::string line = "start " + std::string(name.localName) + " {" + std::string(name.namespaceURI) + "}";
        for (const auto& attribute : attributes.items()) {
            line += " " + std::string(attribute.name.localName) + "{" + std::string(attribute.name.namespaceURI) +
                    "}=" + std::string(attribute.value);
        }
        events.push_back(line);
        // The line is already stored at this point, so the element that stops the parse is itself
        // the last event recorded.
        return name.localName != stopAt;
    }
    bool endElement(const XmlName& name) override {
        events.push_back("end " + std::string(name.localName));
        return true;
    }
    bool characters(std::string_view text) override {
        // A parser may deliver one stretch of text in several pieces, for instance around an
        // entity or a CDATA section. Joining neighbouring pieces keeps the expected lists
        // independent of where it splits.
        if (!events.empty() && events.back().rfind("text ", 0) == 0) {
            events.back() += text;
        } else {
            events.push_back("text " + std::string(text));
        }
        return true;
    }
};

TEST(XmlReader, deliversLocalNamesWithTheirNamespacesAndResolvedText) {
    Recorder recorder;
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<p:Root xmlns:p=\"urn:one\" xmlns=\"urn:default\" plain=\"1\" p:scoped=\"2\">"
        "<Child>a &amp; b &#x41;<![CDATA[<raw>]]></Child></p:Root>";
    ASSERT_TRUE(parseXml(document, recorder));
    // An unprefixed element takes the default namespace but an unprefixed attribute has none,
    // hence the empty braces after plain. The xmlns declarations themselves are not reported as
    // attributes.
    const std::vector<std::string> expected = {
        "start Root {urn:one} plain{}=1 scoped{urn:one}=2",
        "start Child {urn:default}",
        "text a & b A<raw>",
        "end Child",
        "end Root",
    };
    EXPECT_EQ(recorder.events, expected);
}

TEST(XmlReader, attributeLookupAnswersOnlyForNamesWithoutANamespace) {
    struct Finder : XmlHandler {
        std::optional<std::string> name, missing;
        bool startElement(const XmlName&, const XmlAttributes& attributes) override {
            if (auto value = attributes.find("name")) name = std::string(*value);
            // The document holds this name only as x:other, so missing stays unset only if the
            // lookup does not match on the local name alone.
            if (auto value = attributes.find("other")) missing = std::string(*value);
            return true;
        }
        bool endElement(const XmlName&) override { return true; }
        bool characters(std::string_view) override { return true; }
    } finder;
    ASSERT_TRUE(parseXml("<a xmlns:x=\"urn:x\" x:other=\"no\" name=\"yes\"/>", finder));
    EXPECT_EQ(finder.name, "yes");
    EXPECT_EQ(finder.missing, std::nullopt);
}

TEST(XmlReader, refusesForbiddenMarkupBeforeAnyEvent) {
    // The explicit lengths keep the zero byte inside the string; without them it would end there.
    // The comment case is well-formed XML, so the refusal rests on the spelling anywhere in the
    // bytes.
    const std::vector<std::string> refused = {
        std::string("<a>x</a>\0", 9),
        std::string("<a>\0</a>", 8),
        "<!DOCTYPE a><a/>",
        "<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>",
        "<a><!-- <!ENTITY --></a>",
    };
    for (const auto& document : refused) {
        Recorder recorder;
        EXPECT_FALSE(parseXml(document, recorder)) << document;
        EXPECT_TRUE(recorder.events.empty()) << document;
        EXPECT_TRUE(xmlHoldsForbiddenMarkup(document));
    }
    // Only the exact spelling is refused; expat itself rejects the lower-case form.
    EXPECT_FALSE(xmlHoldsForbiddenMarkup("<a>doctype entity</a>"));
    Recorder recorder;
    EXPECT_FALSE(parseXml("<!doctype a><a/>", recorder));
}

TEST(XmlReader, failsOnMalformedDocumentsAndUndeclaredEntities) {
    // In order: no root, an unclosed element, a wrong end tag, two roots, an undeclared entity, an
    // undeclared prefix, a repeated attribute and text outside a root.
    for (const std::string document : {"", "<a>", "<a></b>", "<a/><b/>", "<a>&undefined;</a>", "<x:a/>",
                                       "<a b=\"1\" b=\"2\"/>", "text"}) {
        Recorder recorder;
        EXPECT_FALSE(parseXml(document, recorder)) << document;
    }
}

TEST(XmlReader, aHandlerThatReturnsFalseStopsTheParse) {
    Recorder recorder;
    recorder.stopAt = "b";
    EXPECT_FALSE(parseXml("<a><b/><c/></a>", recorder));
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), "start b {}");
}

TEST(XmlReader, readsTheBytesAsUtf8WhateverTheDeclarationSays) {
    Recorder recorder;
    ASSERT_TRUE(parseXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>", recorder));
    ASSERT_EQ(recorder.events.size(), 3u);
    // Under the declared encoding these two bytes would be two characters and come out as four
    // bytes of UTF-8. Unchanged bytes show that they were read as one é.
    EXPECT_EQ(recorder.events[1], "text \xC3\xA9");
}

}  // namespace
}  // namespace kelmo
