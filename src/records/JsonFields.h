#pragma once
// One table of fields per record drives its JSON coding, its hash and, where a
// record needs more than member-wise equality, its comparison. A table lists each
// field's JSON key and member in the declared order; a member of optional type is
// an optional key (left out when absent, absent when missing or null), every
// other member is required.
//
//     constexpr auto kFields = std::make_tuple(field("start", &ClipRange::start),
//                                              field("end", &ClipRange::end));
//     void writeJson(JsonWriter& w, const ClipRange& r) { writeFields(w, r, kFields); }
//     void readJson(JsonValue v, ClipRange& r) { readFields(v, r, kFields); }
#include "platform/core/CanonicalText.h"
#include "records/JsonCoding.h"
#include "records/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelmo {

namespace fields {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A member of the record.
template <class Owner, class M>
struct Member {
    using Type = M;
    std::string_view key;
    M Owner::*member;
    const M& get(const Owner& owner) const { return owner.*member; }
    M& get(Owner& owner) const { return owner.*member; }
};

// A member of a record held inside the record (a working-set record carries the
// document's fields among its own).
template <class Owner, class Part, class M>
struct PartMember {
    using Type = M;
    std::string_view key;
    Part Owner::*part;
    M Part::*member;
    const M& get(const Owner& owner) const { return (owner.*part).*member; }
    M& get(Owner& owner) const { return (owner.*part).*member; }
};

template <class F, class Owner>
void writeField(JsonWriter& writer, const F& field, const Owner& owner) {
    const auto& value = field.get(owner);
    if constexpr (IsOptional<typename F::Type>::value) {
        if (!value) return;
    }
    writer.key(field.key);
    try {
        writeJson(writer, value);
    } catch (const JsonEncodeError& error) {
        throw JsonEncodeError(std::string(field.key) + ": " + error.what());
    }
}

template <class F, class Owner>
void readField(const F& field, JsonValue value, Owner& owner) {
    auto& target = field.get(owner);
    if (value.isNull()) {
        if constexpr (IsOptional<typename F::Type>::value) {
            target.reset();
            return;
        } else {
            throw JsonDecodeError("null", std::string(field.key));
        }
    }
    try {
        if constexpr (IsOptional<typename F::Type>::value) readJson(value, target.emplace());
        else readJson(value, target);
    } catch (const JsonDecodeError& error) {
        throw error.within(field.key);
    }
}

template <class F>
void requirePresent(const F& field, bool present) {
    if constexpr (!IsOptional<typename F::Type>::value)
        if (!present) throw JsonDecodeError("missing", std::string(field.key));
}

template <class Owner, class Table, std::size_t... I>
void readAll(JsonValue value, Owner& owner, const Table& table, std::index_sequence<I...>) {
    static_assert(sizeof...(I) <= 64, "a record of more than 64 fields");
    std::uint64_t seen = 0;
    value.forEachMember([&](std::string_view key, JsonValue member) {
        (void)((std::get<I>(table).key == key
                    ? (readField(std::get<I>(table), member, owner), seen |= std::uint64_t{1} << I, true)
                    : false) ||
               ...);
    });
    // The first required key missing, in the declared order.
    (requirePresent(std::get<I>(table), (seen >> I & 1) != 0), ...);
}

template <class T>
bool equalValues(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::string>) return canonicallyEqual(a, b);
    else if constexpr (IsOptional<T>::value) return a.has_value() == b.has_value() && (!a || equalValues(*a, *b));
    else return a == b;
}

}  // namespace fields

template <class Owner, class M>
constexpr fields::Member<Owner, M> field(std::string_view key, M Owner::*member) {
    return {key, member};
}

template <class Owner, class Part, class M>
constexpr fields::PartMember<Owner, Part, M> field(std::string_view key, Part Owner::*part, M Part::*member) {
    return {key, part, member};
}

// The record as one JSON object, its members in the table's order.
template <class Owner, class... F>
void writeFields(JsonWriter& writer, const Owner& owner, const std::tuple<F...>& table) {
    writer.beginObject();
    std::apply([&](const auto&... field) { (fields::writeField(writer, field, owner), ...); }, table);
    writer.endObject();
}

// The record from one JSON object, into a default-made `owner`.
template <class Owner, class... F>
void readFields(JsonValue value, Owner& owner, const std::tuple<F...>& table) {
    coding::expectObject(value);
    fields::readAll(value, owner, table, std::index_sequence_for<F...>{});
}

// A hash over every field in order, consistent with equalFields.
template <class Owner, class... F>
std::size_t hashFields(const Owner& owner, const std::tuple<F...>& table) {
    ValueHasher hasher;
    std::apply([&](const auto&... field) { (hasher.addField(field.get(owner)), ...); }, table);
    return hasher.value();
}

// Every field equal: texts under canonical equivalence, numbers by value, optional
// values with their presence.
template <class Owner, class... F>
bool equalFields(const Owner& a, const Owner& b, const std::tuple<F...>& table) {
    return std::apply([&](const auto&... field) { return (fields::equalValues(field.get(a), field.get(b)) && ...); },
                      table);
}

}  // namespace kelmo
