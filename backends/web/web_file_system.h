// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's files: the program's folder in the page's memory, with the recordings
// kept in the browser's storage and downloaded.
#pragma once

#include <memory>

#include "framework/file_system.h"

std::unique_ptr<CFileSystem> CreateWebFileSystem();
