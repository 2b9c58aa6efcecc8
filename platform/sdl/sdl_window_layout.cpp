// The main window's factor, frame and pointer arithmetic.
#include "platform/sdl/sdl_window_layout.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The factor the setting asks for, or 0 when it asks for none: anything but a whole number of at
// least 1, written in decimal digits alone, is no request.
std::int32_t RequestedScale(const char* setting) {
    if (!setting)
        return 0;
    const char* end = setting + std::strlen(setting);
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(setting, end, value);
    if (error != std::errc{} || stop != end || value < 1)
        return 0;
    return value;
}

// The start of a window of the size in the range, centred with the odd pixel before it; the
// range's start where it is larger.
std::int32_t Centre(std::int32_t start, std::int32_t range, std::int32_t size) {
    return size <= range ? start + (range - size + 1) / 2 : start;
}

// Division rounding down, for a positive divisor.
std::int32_t FloorDivide(std::int32_t value, std::int32_t divisor) {
    return value >= 0 ? value / divisor : -((divisor - 1 - value) / divisor);
}

}  // namespace

CWindowLayout LayOutWindow(CSize client, const CRect& area, const char* scaleSetting) {
    const CSize window{client.cx + 2 * WINDOW_BORDER, client.cy + 2 * WINDOW_BORDER};
    const std::int32_t fits =
        std::max(1, std::min(area.Width() / window.cx, area.Height() / window.cy));
    const std::int32_t requested = RequestedScale(scaleSetting);
    const std::int32_t scale = requested > 0 ? std::min(requested, fits) : fits;
    const CSize shown{window.cx * scale, window.cy * scale};
    const std::int32_t left = Centre(area.left, area.Width(), shown.cx);
    const std::int32_t top = Centre(area.top, area.Height(), shown.cy);
    return {scale, {left, top, left + shown.cx, top + shown.cy}};
}

CPoint Unscale(CPoint scaled, std::int32_t scale) {
    return {FloorDivide(scaled.x, scale), FloorDivide(scaled.y, scale)};
}
