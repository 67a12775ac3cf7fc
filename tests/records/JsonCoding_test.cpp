/*
 * Tests the JSON layer that the records are built on: strict readers, the nesting limit, field
 * tables, error paths and the exact text that is written. Most tests go through decodeJson and
 * encodeJson on plain values. A small Sample struct with its own field table shows how a record
 * plugs in, and what the table does with required, optional, unknown and repeated keys. Failures
 * surface as JsonDecodeError or JsonEncodeError, which carry a path where the value is nested.
 */
#include "records/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/JsonFields.h"

namespace kelmo {
namespace {

TEST(JsonCodingReaders, NumbersBooleansAndTextsDoNotChangeKind) {
    EXPECT_EQ(decodeJson<double>("3"), 3.0);
    EXPECT_EQ(decodeJson<double>("2.5"), 2.5);
    EXPECT_EQ(decodeJson<double>("-4"), -4.0);
    EXPECT_THROW(decodeJson<double>("true"), JsonDecodeError);
    EXPECT_THROW(decodeJson<double>(R"("1")"), JsonDecodeError);
    EXPECT_THROW(decodeJson<bool>("1"), JsonDecodeError);
    EXPECT_THROW(decodeJson<std::string>("1"), JsonDecodeError);
    EXPECT_EQ(decodeJson<std::string>(R"("a\/b\u00e9")"), "a/b\xC3\xA9");
}

TEST(JsonCodingReaders, IntegersRefuseFractionsAndOutOfRange) {
    EXPECT_EQ(decodeJson<int>("7"), 7);
    EXPECT_EQ(decodeJson<int>("7.0"), 7);  // no fraction: still the integer 7
    EXPECT_THROW(decodeJson<int>("7.5"), JsonDecodeError);
    EXPECT_THROW(decodeJson<int>("true"), JsonDecodeError);
    // This is 2^40. Cut down to 32 bits it would silently become 0, so the range has to be checked
    // before narrowing.
    EXPECT_THROW(decodeJson<int>("1099511627776"), JsonDecodeError);
    EXPECT_THROW(decodeJson<unsigned>("-1"), JsonDecodeError);
    // This is 2^64 - 1, which would wrap to -1 in a signed 64-bit integer.
    EXPECT_THROW(decodeJson<std::int64_t>("18446744073709551615"), JsonDecodeError);
    // The limit is about 9.22e18. Converting a double beyond it to an integer is undefined
    // behaviour in C++, so the check must come before the cast.
    EXPECT_THROW(decodeJson<std::int64_t>("9.3e18"), JsonDecodeError);
    // This is -2^53 written with a fraction part of zero; a double holds it exactly, so it is
    // accepted as an integer.
    EXPECT_EQ(decodeJson<std::int64_t>("-9007199254740992.0"), -9007199254740992);
    EXPECT_EQ(decodeJson<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_THROW(decodeJson<std::uint64_t>("-1"), JsonDecodeError);
}

TEST(JsonCodingReaders, TextThatIsNotJsonIsRefused) {
    // Includes trailing and missing commas, two values in a row, half a surrogate pair, bytes that
    // are not UTF-8, and a number with a leading zero. All give the same exception type, so
    // callers need to handle just one.
    const char* const cases[] = {
        "",  "{", R"({"a":1,})", "[1 2]", "1 2", "nul", R"("\ud800")", "\"\xC3\x28\"", "\xFF", "01",
    };
    for (const char* text : cases) EXPECT_THROW(decodeJson<std::vector<double>>(text), JsonDecodeError) << text;
}

TEST(JsonCodingReaders, NestingDeeperThanTheLimitIsRefusedWithoutRecursion) {
    // The limit is inclusive: kMaximumDepth nested arrays parse, and one more is refused.
    const std::size_t deep = JsonDocument::kMaximumDepth;
    std::string fits = std::string(deep, '[') + std::string(deep, ']');
    EXPECT_NO_THROW(JsonDocument::parse(fits));
    std::string tooDeep = std::string(deep + 1, '[') + std::string(deep + 1, ']');
    EXPECT_THROW(JsonDocument::parse(tooDeep), JsonDecodeError);
    // Far deeper than any stack: refused at the limit, not walked.
    const std::string huge(8'000'000, '[');
    EXPECT_THROW(JsonDocument::parse(huge), JsonDecodeError);
}

// One member of each sort: a required number, an optional number, an optional text and a required
// list.
struct Sample {
    double a = 0;
    std::optional<double> n;
    std::optional<std::string> s;
    std::vector<double> list;
};
// The table order is the order of writing. It carries no required or optional mark; a member is
// optional because its type is std::optional.
constexpr auto kSampleFields = std::make_tuple(field("a", &Sample::a), field("n", &Sample::n),
                                               field("s", &Sample::s), field("list", &Sample::list));
// This overload and writeJson must stay in the namespace of Sample, because the coding templates
// find them through argument-dependent lookup.
void readJson(JsonValue in, Sample& s) { readFields(in, s, kSampleFields); }
void writeJson(JsonWriter& out, const Sample& s) { writeFields(out, s, kSampleFields); }

TEST(JsonCodingMembers, RequiredAndOptionalFollowTheirRules) {
    // The unknown key "other" is skipped along with everything nested in it.
    const Sample read = decodeJson<Sample>(R"({"a": 1, "n": null, "s": "x", "list": [], "other": {"deep": [1]}})");
    EXPECT_EQ(read.a, 1.0);
    EXPECT_EQ(read.n, std::nullopt);
    EXPECT_EQ(read.s, "x");
    EXPECT_THROW(decodeJson<Sample>(R"({"list": []})"), JsonDecodeError);             // a missing
    EXPECT_THROW(decodeJson<Sample>(R"({"a": null, "list": []})"), JsonDecodeError);  // a null
    EXPECT_THROW(decodeJson<Sample>(R"({"a": 1, "s": 2, "list": []})"), JsonDecodeError);  // present but mistyped
    EXPECT_THROW(decodeJson<Sample>("[]"), JsonDecodeError);
    // A repeated key: the last one wins.
    EXPECT_EQ(decodeJson<Sample>(R"({"a": 1, "a": 2, "list": []})").a, 2.0);
}

TEST(JsonCodingMembers, ErrorsNameThePathToTheValue) {
    try {
        decodeJson<Sample>(R"({"a": 1, "list": [1, "x"]})");
        FAIL() << "the mistyped element was accepted";
    } catch (const JsonDecodeError& e) {
        // Indexes count from zero, so the second element is list[1]. what() joins the path and the
        // reason with a colon.
        EXPECT_EQ(e.path(), "list[1]");
        EXPECT_EQ(e.reason(), "expected a number");
        EXPECT_EQ(std::string(e.what()), "list[1]: expected a number");
    }
}

TEST(JsonCodingWriters, MembersInTableOrderOptionalsLeftOut) {
    Sample s;
    s.a = 0.1;
    s.list = {1, 1e21, -0.5, 1.0 / 3};
    // Numbers take their shortest form, so 1.0 is written as 1. The unset n and s leave no key
    // behind, not even a null.
    EXPECT_EQ(encodeJson(s), R"({"a":0.1,"list":[1,1e+21,-0.5,0.3333333333333333]})");
    s.s = "x";
    // A stored zero is written: presence decides, not the value.
    s.n = 0.0;
    EXPECT_EQ(encodeJson(s), R"({"a":0.1,"n":0,"s":"x","list":[1,1e+21,-0.5,0.3333333333333333]})");
}

TEST(JsonCodingWriters, ShortestDoublesReadBackExactly) {
    // The list includes the smallest normal double, the largest finite one and the smallest
    // subnormal. The comparison is exact, so one lost digit would fail it.
    for (double v : {0.1, 1.0 / 3, 2.2250738585072014e-308, 1.7976931348623157e308, 5e-324, -1234.5678e-9})
        EXPECT_EQ(decodeJson<double>(encodeJson(v)), v) << encodeJson(v);
}

TEST(JsonCodingWriters, NonFiniteNumbersAndBrokenTextFail) {
    EXPECT_THROW(encodeJson(std::numeric_limits<double>::quiet_NaN()), JsonEncodeError);
    EXPECT_THROW(encodeJson(std::numeric_limits<double>::infinity()), JsonEncodeError);
    EXPECT_THROW(encodeJson(std::vector<double>{1, std::nan("")}), JsonEncodeError);
    Sample s;
    s.list = {1, INFINITY};
    try {
        encodeJson(s);
        FAIL();
    } catch (const JsonEncodeError& e) {
        // When encoding, the path names the member but not the element, unlike the list[1] seen
        // when decoding.
        EXPECT_EQ(std::string(e.what()), "list: number is not finite");
    }
    // The last byte opens a two-byte UTF-8 sequence that is not completed.
    EXPECT_THROW(encodeJson(std::string("a\xC3")), JsonEncodeError);
    EXPECT_THROW(encodeJson(std::string("\xED\xA0\x80")), JsonEncodeError);  // a surrogate half
}

TEST(JsonCodingWriters, TextsEscapeQuotesControlsAndSlashes) {
    EXPECT_EQ(encodeJson(std::string("a/b \"c\" \\ \n\t\x01 \xC3\xA9 \xF0\x9F\x8E\x9E")),
              "\"a\\/b \\\"c\\\" \\\\ \\n\\t\\u0001 \xC3\xA9 \xF0\x9F\x8E\x9E\"");
    const std::string back = decodeJson<std::string>(encodeJson(std::string("x/\x7F\x1F")));
    EXPECT_EQ(back, "x/\x7F\x1F");
}

TEST(JsonCodingValues, UrlsIdentifiersAndDates) {
    // path() gives the decoded space, while encoding keeps the %20 of the URL.
    const auto url = decodeJson<Url>(R"("file:///a/b%20c.mov")");
    EXPECT_EQ(url.path(), "/a/b c.mov");
    EXPECT_EQ(encodeJson(url), R"("file:\/\/\/a\/b%20c.mov")");
    EXPECT_THROW(decodeJson<Url>(R"("not a url")"), JsonDecodeError);
    EXPECT_THROW(decodeJson<Url>("3"), JsonDecodeError);

    const auto id = decodeJson<Uuid>(R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")");
    // Identifiers are read in either case but written in upper case, so the text can change while
    // the value does not.
    EXPECT_EQ(encodeJson(id), R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")");
    EXPECT_THROW(decodeJson<Uuid>(R"("E621E1F8C36C495A93FC0C247A3E6E5F")"), JsonDecodeError);

    // A date is written as a bare number, and negative values are allowed.
    EXPECT_EQ(encodeJson(Date{700000000.25}), "700000000.25");
    EXPECT_EQ(decodeJson<Date>("-1.5"), Date{-1.5});
}

TEST(JsonCodingValues, TablesWriteInTheirOrderAndReadAnyOrder) {
    // Keys are written in the map's sorted order, not in the order given; the capital C sorts
    // before the lower-case letters.
    const std::map<std::string, double, CanonicalLess> table{{"b", 2}, {"a", 1}, {"Cafe\xCC\x81", 3}};
    EXPECT_EQ(encodeJson(table), "{\"Cafe\xCC\x81\":3,\"a\":1,\"b\":2}");
    const auto back = decodeJson<std::map<std::string, double, CanonicalLess>>(R"({"b": 2, "a": 1, "Caf\u00e9": 3})");
    EXPECT_EQ(back.at("Cafe\xCC\x81"), 3);  // the precomposed spelling finds the decomposed one
    EXPECT_EQ(back.size(), 3u);
    // The extra parentheses are needed because the macro would otherwise split the template
    // arguments at their commas.
    EXPECT_THROW((decodeJson<std::map<std::string, double, CanonicalLess>>(R"({"a": "1"})")), JsonDecodeError);
}

}  // namespace
}  // namespace kelmo
