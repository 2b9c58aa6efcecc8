// SPDX-License-Identifier: GPL-3.0-or-later
// Record: all eight slots mixed at half amplitude over silence and written, after a WAV
// header, to the next free numbered file, with the score's code kept beside it. A recording
// never replaces a file, and a failed one leaves nothing behind.
#include <algorithm>
#include <cstdio>

#include "app/score_dlg.h"
#include "audio/sample_block.h"

namespace {

// Writes all of the bytes, in as many pieces as the file takes them.
bool WriteAll(CWriteFile& file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::int64_t n = file.Write(bytes);
        if (n <= 0)
            return false;  // an error, or a disk that takes nothing more
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

void CScoreDlg::BuildWavHeader(std::uint32_t dataLength, std::uint32_t sampleRate,
                               std::span<std::uint8_t, WAV_HEADER_BYTES> header) {
    ::BuildWavHeader(dataLength, sampleRate, header);
}

std::int32_t CScoreDlg::WriteWavFile(std::span<const std::uint8_t, WAV_HEADER_BYTES> header,
                                     std::span<const std::uint8_t> data) {
    CFileSystem& files = AfxGetApp()->Backend().Files();
    std::unique_ptr<CWriteFile> file;
    char name[24];
    // Every number tried is used up; an existing file moves on to the next number.
    std::uint32_t tries = 0;
    const auto nextName = [&] {
        const std::uint16_t n = m_wFileCounter++;
        std::snprintf(name, sizeof name, "QUORVEL%u.WAV", static_cast<unsigned>(n));
        return ++tries <= 65536;  // else every number is taken
    };
    while (!file) {
        if (!nextName() || files.CreateNew(name, file) == CreateResult::Failed)
            return 0;
    }
    // A file not closed is abandoned, and its name stays free: a recording is whole or not there.
    if (!WriteAll(*file, header) || !WriteAll(*file, data))
        return 0;
    // The recording takes its name first, so that the score kept beside it is its own: a name
    // that another program took in the meantime sends the same file on to the next number.
    for (NameResult named = file->Close(name); named != NameResult::Named;
         named = file->Close(name)) {
        if (named == NameResult::Failed || !nextName())
            return 0;
    }
    KeepRecordingScore(name);
    return 1;
}

void CScoreDlg::RecordScore() {
    const std::uint32_t length = m_dwBackgroundBytes;
    const std::uint64_t mixBytes = std::uint64_t{length} + RENDER_SLACK_BYTES;
    WavHeader header{};
    BuildWavHeader(static_cast<std::uint32_t>(mixBytes), static_cast<std::uint32_t>(m_nSampleRate),
                   header);
    SampleBlock mix = AllocateSampleBlock(mixBytes, MAX_SOUND_BYTES + RENDER_SLACK_BYTES);
    if (!mix)
        return;
    std::fill_n(mix.get(), mixBytes, std::uint8_t{128});
    const std::span<std::uint8_t> block(mix.get(), mixBytes);
    bool anyEffect = false;
    for (const ScoreSlot& slot : m_slots) {
        if (slot.nEffect < 0)
            continue;
        LoadSlotInto(slot, length, block, true);
        anyEffect = true;
    }
    if (!anyEffect) {
        Announce("Nessun effetto da registrare");
        return;
    }
    if (length == 0)  // the ambience could not be read: the recording would be 20 bytes of silence
        MessageBox("Manca il suono di fondo della scena: la registrazione non si pu\xF2 fare.",
                   "Errore", MB_OK);
    else if (WriteWavFile(header, block) == 0)
        MessageBox("Errore di scrittura sul file", "Errore", MB_OK);
    else
        AnnounceRecording();
}

void CScoreDlg::AnnounceRecording() {
    char text[40];
    std::snprintf(text, sizeof text, "Registrato QUORVEL%u.WAV",
                  static_cast<unsigned>(static_cast<std::uint16_t>(m_wFileCounter - 1)));
    Announce(text);
}
