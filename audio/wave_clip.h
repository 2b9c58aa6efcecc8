// SPDX-License-Identifier: GPL-3.0-or-later
// One WAV file read into memory: its format fields and all of its samples, in one block.
#pragma once

#include <cstdint>

#include "audio/sample_block.h"
#include "framework/file_system.h"
#include "framework/sound_device.h"

class CWaveClip {
public:
    // Loads at once; IsLoaded tells the outcome.
    CWaveClip(const char* fileName, CFileSystem& files);
    virtual ~CWaveClip() = default;
    CWaveClip(const CWaveClip&) = delete;
    CWaveClip& operator=(const CWaveClip&) = delete;

    // Null and 0 when the clip did not load.
    const std::uint8_t* GetData() const { return m_pData.get(); }
    std::uint32_t GetLength() const { return m_dwLength; }
    std::int32_t IsLoaded() const { return m_bLoaded; }
    const WaveFormat& Format() const { return m_format; }

private:
    std::int32_t Load(const char* fileName, CFileSystem& files);

    const char* m_pszFileName;  // the caller's, read only during the load
    WaveFormat m_format{};
    SampleBlock m_pData;
    std::uint32_t m_dwLength = 0;
    std::int32_t m_bLoaded = 0;
};
