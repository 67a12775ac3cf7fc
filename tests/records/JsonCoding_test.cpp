#include "records/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

using nlohmann::json;

TEST(JsonCodingReaders, NumbersBooleansAndTextsDoNotChangeKind) {
    EXPECT_EQ(coding::decode<double>(json(3)), 3.0);
    EXPECT_EQ(coding::decode<double>(json(2.5)), 2.5);
    EXPECT_THROW(coding::decode<double>(json(true)), JsonDecodeError);
    EXPECT_THROW(coding::decode<double>(json("1")), JsonDecodeError);
    EXPECT_THROW(coding::decode<bool>(json(1)), JsonDecodeError);
    EXPECT_THROW(coding::decode<std::string>(json(1)), JsonDecodeError);
    EXPECT_EQ(coding::decode<std::string>(json("a")), "a");
}

TEST(JsonCodingReaders, IntegersRefuseFractionsAndOutOfRange) {
    EXPECT_EQ(coding::decode<int>(json(7)), 7);
    EXPECT_EQ(coding::decode<int>(json::parse("7.0")), 7);  // no fraction: still the integer 7
    EXPECT_THROW(coding::decode<int>(json(7.5)), JsonDecodeError);
    EXPECT_THROW(coding::decode<int>(json(true)), JsonDecodeError);
    EXPECT_THROW(coding::decode<int>(json(std::int64_t{1} << 40)), JsonDecodeError);
    EXPECT_THROW(coding::decode<unsigned>(json(-1)), JsonDecodeError);
    EXPECT_THROW(coding::decode<std::int64_t>(json::parse("18446744073709551615")), JsonDecodeError);
    EXPECT_THROW(coding::decode<std::int64_t>(json(9.3e18)), JsonDecodeError);
    EXPECT_EQ(coding::decode<std::int64_t>(json(-9007199254740992.0)), -9007199254740992);
}

TEST(JsonCodingMembers, RequiredAndOptionalFollowTheirRules) {
    const json object = json::parse(R"({"a": 1, "n": null, "s": "x"})");
    EXPECT_EQ(coding::required<double>(object, "a"), 1.0);
    EXPECT_THROW(coding::required<double>(object, "missing"), JsonDecodeError);
    EXPECT_THROW(coding::required<double>(object, "n"), JsonDecodeError);
    EXPECT_EQ(coding::optional<double>(object, "missing"), std::nullopt);
    EXPECT_EQ(coding::optional<double>(object, "n"), std::nullopt);
    EXPECT_THROW(coding::optional<double>(object, "s"), JsonDecodeError);  // present but mistyped
}

TEST(JsonCodingMembers, ErrorsNameThePathToTheValue) {
    const json object = json::parse(R"({"list": [1, "x"]})");
    try {
        coding::required<std::vector<double>>(object, "list");
        FAIL() << "the mistyped element was accepted";
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.path(), "list[1]");
        EXPECT_EQ(e.reason(), "expected a number");
        EXPECT_EQ(std::string(e.what()), "list[1]: expected a number");
    }
}

TEST(JsonCodingWriters, NonFiniteNumbersFailAndOptionalsAreLeftOut) {
    json object = json::object();
    EXPECT_THROW(coding::put(object, "x", std::numeric_limits<double>::quiet_NaN()), JsonEncodeError);
    EXPECT_THROW(coding::put(object, "x", std::numeric_limits<double>::infinity()), JsonEncodeError);
    coding::putOptional(object, "absent", std::optional<double>{});
    coding::putOptional(object, "present", std::optional<double>{0.0});
    EXPECT_EQ(object.dump(), R"({"present":0.0})");
    EXPECT_THROW(coding::put(object, "list", std::vector<double>{1, std::nan("")}), JsonEncodeError);
}

TEST(JsonCodingValues, UrlsAndIdentifiers) {
    const auto url = coding::decode<Url>(json("file:///a/b%20c.mov"));
    EXPECT_EQ(url.path(), "/a/b c.mov");
    EXPECT_EQ(coding::encode(url), json("file:///a/b%20c.mov"));
    EXPECT_THROW(coding::decode<Url>(json("not a url")), JsonDecodeError);
    EXPECT_THROW(coding::decode<Url>(json(3)), JsonDecodeError);

    const auto id = coding::decode<Uuid>(json("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_EQ(coding::encode(id), json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_THROW(coding::decode<Uuid>(json("E621E1F8C36C495A93FC0C247A3E6E5F")), JsonDecodeError);
}

}  // namespace
}  // namespace kelmo
