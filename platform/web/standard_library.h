// The browser build's standard library (Emscripten 3.1.6's libc++) lacks a few C++20 pieces
// that the program uses; the compiler has what they need built in. Included before every file
// of the browser build, so that the program's code stays as it is.
#pragma once

#include <bit>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t size) {
    return unique_ptr<T>(new remove_extent_t<T>[size]);
}
#endif

}  // namespace std
