#pragma once
// The two types a record's JSON coding functions name (records/JsonCoding.h).
namespace kelmo {
class JsonWriter;
class JsonValue;
}  // namespace kelmo
