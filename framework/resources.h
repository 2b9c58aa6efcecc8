// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources, embedded in the executable (or, where the build left one out, fetched
// through the backend): bitmaps, cursors, the icon and dialog templates, found by id through the
// program's resource script and loaded once for the run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/geometry.h"
#include "framework/surface.h"

enum class ResourceKind { Bitmap, Cursor, Icon };

// One line of the resource script: what an id names and the embedded file that holds it.
struct ResourceEntry {
    ResourceKind kind;
    std::uint16_t id;
    std::string_view path;
};

enum class ControlKind { StaticText, StaticBitmap, PushButton };

constexpr std::uint32_t SS_LEFT = 0x0;
constexpr std::uint32_t SS_CENTER = 0x1;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;

// A control of a dialog template, placed in dialog units.
struct DialogControl {
    std::uint16_t id;
    ControlKind kind;
    std::int32_t x, y, cx, cy;
    std::uint32_t style;
    std::string_view text;   // caption of a text or button
    std::uint16_t bitmapId;  // image of a bitmap static, 0 for none
};

struct DialogTemplate {
    std::uint16_t id;
    std::int32_t cx, cy;  // dialog units
    std::string_view fontName;
    std::int32_t fontPoints;
    std::span<const DialogControl> controls;
};

// Dialog units to client pixels for the template font's base units (7 x 13 pixels for 8-point
// Verdana at 96 dots per inch), rounded to the nearest pixel, halves upwards.
constexpr std::int32_t BASE_UNIT_X = 7;
constexpr std::int32_t BASE_UNIT_Y = 13;
constexpr std::int32_t UnitsToPixelsX(std::int32_t units) {
    return (units * BASE_UNIT_X * 2 + 4) / 8;
}
constexpr std::int32_t UnitsToPixelsY(std::int32_t units) {
    return (units * BASE_UNIT_Y * 2 + 8) / 16;
}
CRect ControlRect(const DialogControl& control);

// Cursors: one of the system's shapes, or an image of the program's.
enum class SystemCursor { None, Arrow, SizeWE, Hand };
struct CCursor {
    SystemCursor system = SystemCursor::None;
    const CCursorImage* image = nullptr;
};
using CursorHandle = const CCursor*;
using BitmapHandle = const CSurface*;

constexpr std::uint16_t IDC_ARROW = 32512;
constexpr std::uint16_t IDC_SIZEWE = 32644;

using EmbeddedLookup = std::span<const std::uint8_t> (*)(std::string_view path);
class CBackend;

class CResourceModule {
public:
    CResourceModule(std::span<const ResourceEntry> script, std::span<const DialogTemplate> dialogs,
                    EmbeddedLookup files);

    // Each returns null when the resource is missing or damaged; what loads stays for the run.
    BitmapHandle LoadBitmap(std::uint16_t id);
    CursorHandle LoadCursor(std::uint16_t id);
    const CSurface* LoadIcon(std::uint16_t id);
    const DialogTemplate* FindDialog(std::uint16_t id) const;

    // Where the resources the build did not embed are fetched from.
    void FetchMissingFrom(CBackend& backend) { m_site = &backend; }
    // Makes a resource count as missing, as a damaged or incomplete executable would.
    void Hide(ResourceKind kind, std::uint16_t id) { m_hidden.insert({kind, id}); }

private:
    // The resource's bytes, fetched the first time where the build did not embed them and
    // inflated where it stored them compressed.
    std::span<const std::uint8_t> Find(ResourceKind kind, std::uint16_t id);

    std::span<const ResourceEntry> m_script;
    std::span<const DialogTemplate> m_dialogs;
    EmbeddedLookup m_files;
    CBackend* m_site = nullptr;
    std::set<std::pair<ResourceKind, std::uint16_t>> m_hidden;
    std::map<std::string_view, std::vector<std::uint8_t>> m_inflated;
    std::map<std::uint16_t, std::optional<CSurface>> m_bitmaps;
    std::map<std::uint16_t, std::optional<CSurface>> m_icons;
    std::map<std::uint16_t, std::optional<CCursorImage>> m_cursorImages;
    std::map<std::uint16_t, CCursor> m_cursors;
};

using ModuleHandle = CResourceModule*;

// The system's own cursors, which live as long as the program.
CursorHandle SystemCursorHandle(SystemCursor shape);
