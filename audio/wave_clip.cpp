// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a canonical 44-byte-header WAV file. The header is trusted as it stands: the
// identifiers are not compared and nothing is converted; bytes 40 to 43 give the data length.
#include "audio/wave_clip.h"

#include <algorithm>
#include <array>
#include <new>

#include "app/score_dlg.h"
#include "audio/wav_format.h"

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

CWaveClip::CWaveClip(const char* fileName, CFileSystem& files) : m_pszFileName(fileName) {
    m_bLoaded = Load(m_pszFileName, files);
}

std::int32_t CWaveClip::Load(const char* fileName, CFileSystem& files) {
    // Held locked, so that no other opener can change it while it is read; closed on return.
    const std::unique_ptr<CReadFile> file = files.OpenForRead(fileName);
    if (!file)
        return 0;

    std::array<std::uint8_t, WAV_HEADER_BYTES> header{};
    if (file->Read(header) != static_cast<std::int64_t>(header.size()))
        return 0;

    const std::uint32_t length = U32(&header[40]);
    SampleBlock data = AllocateSampleBlock(length, MAX_SOUND_BYTES);
    if (!data)
        return 0;

    const std::int64_t delivered = file->Read({data.get(), length});
    if (delivered <= 0)
        return 0;
    // A file shorter than its header says: the rest is silence, not whatever memory held.
    std::fill(data.get() + delivered, data.get() + length, std::uint8_t{128});

    m_format.formatTag = U16(&header[20]);
    m_format.channels = U16(&header[22]);
    m_format.samplesPerSecond = U32(&header[24]);
    m_format.averageBytesPerSecond = U32(&header[28]);
    m_format.blockAlign = U16(&header[32]);
    m_format.bitsPerSample = U16(&header[34]);
    m_format.extraSize = 0;
    m_pData = std::move(data);
    m_dwLength = length;
    return 1;
}

std::int32_t CScoreDlg::LoadClip(const char* fileName) {
    // A clip object that cannot be had leaves no current clip, as a failed load; nothing throws.
    m_pCurrentClip.reset(new (std::nothrow) CWaveClip(fileName, AfxGetApp()->Backend().Files()));
    return m_pCurrentClip && m_pCurrentClip->IsLoaded() ? 1 : 0;
}
