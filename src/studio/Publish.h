#pragma once
// How the studio's observable objects publish a value: store it, then announce which
// property changed through the owner's `changed` signal, once per assignment.
#include <utility>

namespace kelmo {

template <class Owner, class Field, class Value, class Property>
void publish(Owner& owner, Field& field, Value&& value, Property property) {
    field = std::forward<Value>(value);
    emit owner.changed(property);
}

}  // namespace kelmo
