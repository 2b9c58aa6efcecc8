// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and decoding the embedded resources.
#include "framework/resources.h"

#include <string>

#include "framework/backend.h"
#include "framework/inflate.h"

namespace {
// More than any of the program's pictures could need: a damaged size stops here.
constexpr std::size_t MAX_RESOURCE_BYTES = 16 * 1024 * 1024;
}  // namespace

// Position and size are rounded separately, so controls of equal cx are equally wide wherever they
// stand. With x = 3 and cx = 3 the control spans pixels 5 to 10, though unit 6 by itself converts
// to 11.
CRect ControlRect(const DialogControl& c) {
    const std::int32_t left = UnitsToPixelsX(c.x), top = UnitsToPixelsY(c.y);
    return {left, top, left + UnitsToPixelsX(c.cx), top + UnitsToPixelsY(c.cy)};
}

// Both tables are kept as views, not copied, so they must outlive the module.
CResourceModule::CResourceModule(std::span<const ResourceEntry> script,
                                 std::span<const DialogTemplate> dialogs, EmbeddedLookup files)
    : m_script(script), m_dialogs(dialogs), m_files(files) {}

// Looks up the first script entry of this kind and id. The span returned points into the embedded
// data or into m_inflated, whose elements stay in place as the map grows.
std::span<const std::uint8_t> CResourceModule::Find(ResourceKind kind, std::uint16_t id) {
    if (m_hidden.contains({kind, id}))
        return {};
    for (const ResourceEntry& e : m_script) {
        if (e.kind != kind || e.id != id)
            continue;
        const std::span<const std::uint8_t> embedded = m_files(e.path);
        // Plain embedded bytes are handed out as they are and need no place in the cache.
        if (!embedded.empty() && !IsGzip(embedded))
            return embedded;
        // The entry is made before the work, so a failed fetch or inflation stays as an empty
        // vector and is not tried again.
        auto [it, fresh] = m_inflated.try_emplace(e.path);
        if (!fresh)
            return it->second;
        // Declared outside the branch because stored may point into it until the bytes are
        // inflated or moved.
        std::vector<std::uint8_t> fetched;
        std::span<const std::uint8_t> stored = embedded;
        if (stored.empty() && m_site) {
            fetched = m_site->SiteFile(e.path);
            stored = fetched;
        }
        // Embedded bytes that get here are compressed or empty, so the other branch only ever
        // keeps what was fetched.
        if (IsGzip(stored))
            it->second = Gunzip(stored, MAX_RESOURCE_BYTES).value_or(std::vector<std::uint8_t>{});
        else
            it->second = std::move(fetched);
        return it->second;  // empty, as a missing resource, where the stored bytes are damaged
    }
    return {};
}

// An empty optional records a failed load, so each id is decoded once. The pointer stays good
// because map elements do not move. Hiding an id after its first load has no effect here.
BitmapHandle CResourceModule::LoadBitmap(std::uint16_t id) {
    auto [it, fresh] = m_bitmaps.try_emplace(id);
    if (fresh)
        it->second = DecodeBmp(Find(ResourceKind::Bitmap, id));
    return it->second ? &*it->second : nullptr;
}

const CSurface* CResourceModule::LoadIcon(std::uint16_t id) {
    auto [it, fresh] = m_icons.try_emplace(id);
    if (fresh)
        it->second = DecodeBmp(Find(ResourceKind::Icon, id), RGB(255, 0, 255));
    return it->second ? &*it->second : nullptr;
}

CursorHandle CResourceModule::LoadCursor(std::uint16_t id) {
    auto [it, fresh] = m_cursorImages.try_emplace(id);
    if (fresh) {
        const auto bytes = Find(ResourceKind::Cursor, id);
        it->second = DecodeCursor({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        // The cursor points at the image held in m_cursorImages, so that element must stay as long
        // as the cursor does.
        if (it->second)
            m_cursors[id] = CCursor{SystemCursor::None, &*it->second};
    }
    // Tests the image first, as m_cursors[id] would otherwise create an empty cursor for a failed
    // load.
    return it->second ? &m_cursors[id] : nullptr;
}

const DialogTemplate* CResourceModule::FindDialog(std::uint16_t id) const {
    for (const DialogTemplate& d : m_dialogs)
        if (d.id == id)
            return &d;
    return nullptr;
}

// One static object per shape, so equal shapes give equal handles; None gives null.
CursorHandle SystemCursorHandle(SystemCursor shape) {
    static const CCursor arrow{SystemCursor::Arrow, nullptr};
    static const CCursor sizeWE{SystemCursor::SizeWE, nullptr};
    static const CCursor hand{SystemCursor::Hand, nullptr};
    switch (shape) {
        case SystemCursor::Arrow:
            return &arrow;
        case SystemCursor::SizeWE:
            return &sizeWE;
        case SystemCursor::Hand:
            return &hand;
        case SystemCursor::None:
            break;
    }
    return nullptr;
}
