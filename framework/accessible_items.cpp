// SPDX-License-Identifier: GPL-3.0-or-later
// Looking items up in a description.
#include "framework/accessible_items.h"

const CAccessibleItem* FindItem(const CAccessibleItems& items, std::uint32_t id) {
    for (const CAccessibleItem& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}
