#pragma once
// The product's name, in one place: it appears in window titles, saved data and
// the names of exported files.
namespace kelmo {
inline constexpr const char* kProductName = "Kelmo";
}
