// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources: which embedded file each id names, and the dialog template.
#pragma once

#include <span>

#include "framework/resources.h"

extern const std::span<const ResourceEntry> RESOURCE_SCRIPT;
extern const std::span<const DialogTemplate> DIALOG_TEMPLATES;
// The bytes of an embedded file by its path under resources/, empty when there is none.
std::span<const std::uint8_t> EmbeddedFile(std::string_view path);
