// SPDX-License-Identifier: GPL-3.0-or-later
// The class-sound box: for one effect of the palette, a sound of the class's own from the
// microphone or from a file, shaped as every sound of the program is, heard, and kept as that
// icon's sound; or the program's own sound again.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/capture_device.h"
#include "framework/modal_box.h"
#include "program/class_sounds.h"

class CScoreDlg;

class CClassSoundBox final : public CModalBox {
public:
    CClassSoundBox(CScoreDlg& dialog, std::int32_t effect);
    ~CClassSoundBox() override;

    // The buttons' commands.
    enum : std::uint16_t {
        IDC_CS_RECORD = 101,
        IDC_CS_STOP,
        IDC_CS_LISTEN,
        IDC_CS_FROM_FILE,
        IDC_CS_USE,
        IDC_CS_ORIGINAL,
    };

    // What the box says now, in the framework's 8-bit text; for the tests.
    const std::string& Status() const { return m_status; }
    bool IsRecording() const { return m_capture != nullptr; }
    bool HasCandidate() const { return !m_candidate.empty(); }
    // What the store asked to tell the user once the sound was kept, or empty.
    const std::string& Notice() const { return m_notice; }

private:
    void OnPaintContent(CDC& dc) override;
    void OnCommand(std::uint16_t id) override;
    void OnMessage(const CMessage& message) override;
    std::uint16_t DefaultCommand() const override;
    // What the box says now, for a screen reader.
    void DescribeContent(CAccessibleItems& items) const override;

    void StartRecording();
    void TakeRecorded();
    void StopRecording();
    void TakeFile(const std::string& path);
    // The shaped sound as the candidate, or the reason there is none.
    void Offer(std::vector<float> samples, bool longer, const std::string& from);
    void Use();
    void Original();
    void Say(const std::string& utf8);
    void UpdateButtons();

    CScoreDlg& m_dialog;
    std::int32_t m_effect;
    std::string m_status;
    std::unique_ptr<CCaptureDevice> m_capture;  // open only while recording
    std::vector<std::uint8_t> m_recorded;       // raw from the microphone, 128 silence
    double m_levelDbfs = -HUGE_VAL;             // of the latest that came in
    std::vector<std::uint8_t> m_candidate;      // the whole WAV file, once shaped
    std::size_t m_shownSamples = 0;             // recorded so far, or of the candidate
    std::string m_notice;
};
