#pragma once
// Saved records as editable JSON values, for tests that take a record apart (drop a
// key, change a type) before decoding it again. The records themselves are written
// and read only by their own coding (records/JsonCoding.h); the JSON library's
// values are a test tool here.
#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"

namespace kelmo::test {

// The record as the program writes it, parsed into an editable value.
template <class T>
nlohmann::json toDom(const T& value) {
    return nlohmann::json::parse(encodeJson(value));
}

// The record read from an edited value; throws JsonDecodeError as the program's reader does.
template <class T>
T fromDom(const nlohmann::json& value) {
    return decodeJson<T>(value.dump());
}

}  // namespace kelmo::test
