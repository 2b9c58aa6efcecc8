// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's standard library (Emscripten 3.1.6's libc++) lacks a few C++20 pieces
// that the program uses; the compiler has what they need built in. Included before every file
// of the browser build, so that the program's code stays as it is.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>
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

#if !defined(__cpp_lib_to_chars)
// A decimal in fixed notation ([-]digits[.digits]), read by hand where this library has only
// the integer forms; the browser's C locale then reads it exactly as written.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    const char* digits = p;
    while (p != last && *p >= '0' && *p <= '9')
        ++p;
    bool any = p != digits;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && *p >= '0' && *p <= '9')
            ++p;
        any = any || p != fraction;
    }
    if (!any)
        return {first, errc::invalid_argument};
    const string_view text(first, static_cast<size_t>(p - first));
    char copy[64] = {};
    if (text.size() >= sizeof copy)
        return {first, errc::result_out_of_range};
    text.copy(copy, text.size());
    value = strtod(copy, nullptr);
    return {p, errc{}};
}
#endif

}  // namespace std
