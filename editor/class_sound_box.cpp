// SPDX-License-Identifier: GPL-3.0-or-later
// The class-sound box: recording, a file, listening, and keeping the sound for the class.
#include "editor/class_sound_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "app/score_app.h"
#include "app/score_dlg.h"
#include "audio/wav_format.h"
#include "framework/program_text.h"
#include "framework/wnd.h"
#include "sound_import/sound_shaping.h"

namespace {

// Lets the class replace one palette effect's sound, or put the program's own back. Buttons arrive
// in OnCommand, capture data and dropped files in OnMessage, and both finish with UpdateButtons. A
// stopped recording and a decoded file meet in Offer, which shapes the samples, stores them as the
// candidate WAV and plays them; Use then hands that WAV to the store. An open m_capture is what
// marks recording, and a non-empty m_candidate is what Ascolta and Usa depend on. At the end,
// CScoreDlg decides whether the box is offered and runs it modally.
constexpr CSize CONTENT_SIZE{416, 84};
constexpr std::size_t BUTTONS_PER_ROW = 4;
constexpr CRect LEVEL_BAR{0, 58, 320, 74};  // in the content area
// Also the bar's scale: a level at or below this draws nothing, and 0 dBFS fills it.
constexpr double LEVEL_FLOOR_DBFS = -50.0;
constexpr ColourValue LEVEL_FILL = RGB(60, 170, 80);
constexpr ColourValue LEVEL_LOUD = RGB(220, 120, 40);  // near full scale: too close or too loud

// Serves raw recordings and shaped sounds alike, since both are counted in samples at
// PROGRAM_RATE.
double SecondsOf(std::size_t samples) {
    return static_cast<double>(samples) / soundimport::PROGRAM_RATE;
}

std::string Caption(const char* effectName) {
    return std::string("Il suono della classe: ") + effectName;
}

}  // namespace

// The effect indexes the dialog's name and file tables with no range check, so it must be a valid
// effect number. The buttons that start disabled are those UpdateButtons would disable with no
// recording and no candidate.
CClassSoundBox::CClassSoundBox(CScoreDlg& dialog, std::int32_t effect)
    : CModalBox(dialog, Caption(dialog.m_apszEffectNames[effect]), CONTENT_SIZE,
                {{IDC_CS_RECORD, "&Registra"},
                 {IDC_CS_STOP, "&Ferma", false},
                 {IDC_CS_LISTEN, "&Ascolta", false},
                 {IDC_CS_FROM_FILE, "&Da un file"},
                 {IDC_CS_USE, "&Usa", false},
                 {IDC_CS_ORIGINAL, "&Originale"},
                 {IDCANCEL, "Annulla"}},
                BUTTONS_PER_ROW),
      m_dialog(dialog),
      m_effect(effect) {
    Say("Registra dal microfono o prendi un suono Da un file; Ascolta per sentirlo, Usa per "
        "metterlo su questa icona. Originale rimette il suono del programma.");
}

CClassSoundBox::~CClassSoundBox() = default;

void CClassSoundBox::Say(const std::string& utf8) {
    m_status = ProgramTextFromUtf8(utf8);
    InvalidateContent();
    m_dialog.Announce(m_status);
}

void CClassSoundBox::DescribeContent(CAccessibleItems& items) const {
    items.push_back(
        {.id = BOX_ITEM + 1, .parent = BOX_ITEM, .name = m_status, .bounds = ContentRect()});
}

// Same condition as the one that enables Usa in UpdateButtons; change the two together.
std::uint16_t CClassSoundBox::DefaultCommand() const {
    return HasCandidate() && !IsRecording() ? IDC_CS_USE : 0;
}

void CClassSoundBox::UpdateButtons() {
    // Enabled before disabled, so that the focus leaving a button finds its next one.
    const bool recording = IsRecording();
    EnableButton(IDC_CS_LISTEN, !recording && HasCandidate());
    EnableButton(IDC_CS_FROM_FILE, !recording);
    EnableButton(IDC_CS_USE, !recording && HasCandidate());
    EnableButton(IDC_CS_ORIGINAL, !recording);
    // Ferma comes last: when a recording ends, the other buttons are already enabled by the time
    // this one goes off. Registra is not touched here because it also stops a recording.
    EnableButton(IDC_CS_STOP, recording);
}

void CClassSoundBox::OnCommand(std::uint16_t id) {
    switch (id) {
        case IDC_CS_RECORD:
            if (IsRecording())
                StopRecording();  // a second Alt+R stops, as Ferma does
            else
                StartRecording();
            break;
        case IDC_CS_STOP:
            StopRecording();
            break;
        case IDC_CS_LISTEN:
            // The check also protects subspan, which needs at least WAV_HEADER_BYTES bytes to
            // skip.
            if (HasCandidate())
                m_dialog.PreviewSamples(
                    std::span<const std::uint8_t>(m_candidate).subspan(WAV_HEADER_BYTES));
            break;
        case IDC_CS_FROM_FILE:
            // Where there is a picker, a dropped file is taken all the same.
            if (theApp.Host().ChooseSoundFile())
                Say("Scegli il file del suono (WAV, FLAC, Ogg, Opus o MP3), o trascinalo qui.");
            else
                Say("Trascina qui il file del suono (WAV, FLAC, Ogg, Opus o MP3), da una "
                    "cartella sulla finestra di Quorvel.");
            break;
        case IDC_CS_USE:
            Use();
            break;
        case IDC_CS_ORIGINAL:
            Original();
            break;
        case IDCANCEL:
            // Dropping the device directly, not through StopRecording, discards the recording
            // without shaping or playing it.
            m_capture.reset();
            EndBox(IDCANCEL);
            break;
        default:
            break;
    }
    UpdateButtons();
}

// A WM_CAPTURE handled after the device is closed is ignored, because TakeRecorded dereferences
// m_capture. A file dropped during a recording is ignored too. The buttons are refreshed here
// since TakeRecorded may itself stop the recording at the length limit.
void CClassSoundBox::OnMessage(const CMessage& message) {
    if (message.message == WM_CAPTURE && IsRecording())
        TakeRecorded();
    else if (message.message == WM_DROPFILES && !IsRecording())
        TakeFile(message.text);
    UpdateButtons();
}

void CClassSoundBox::StartRecording() {
    std::string error;
    m_capture = AfxGetApp()->Backend().OpenCapture(error);
    if (!m_capture) {
        Say(error.empty() ? "Il microfono non è disponibile: collegane uno, controlla che il "
                            "sistema lo veda e premi di nuovo Registra."
                          : error);
        return;
    }
    // Cleared only once the device is open, and m_candidate is left alone: if this recording turns
    // out silent, the earlier sound can still be used.
    m_recorded.clear();
    m_shownSamples = 0;
    m_levelDbfs = -HUGE_VAL;
    Say("Registro: fai il suono vicino al microfono. Ferma (o di nuovo Registra) per finire.");
}

void CClassSoundBox::TakeRecorded() {
    // Marks where the new samples begin, so that the peak below covers only what has just come in.
    const std::size_t before = m_recorded.size();
    m_capture->Take(m_recorded);
    if (m_recorded.size() > soundimport::MAX_EFFECT_SAMPLES)
        m_recorded.resize(soundimport::MAX_EFFECT_SAMPLES);
    m_shownSamples = m_recorded.size();
    int peak = 0;
    // Samples are unsigned with silence at 128, so the distance from 128 is the amplitude. A peak
    // of 64 gives 20 log10(64/127), about -6 dBFS.
    for (std::size_t i = before; i < m_recorded.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(m_recorded[i]) - 128));
    // With nothing new the last level stays; new samples that are all exactly 128 give minus
    // infinity, which the paint code leaves undrawn.
    if (m_recorded.size() > before)
        m_levelDbfs = peak > 0 ? 20.0 * std::log10(peak / 127.0) : -HUGE_VAL;
    InvalidateContent();
    // At most as long as an effect may be.
    if (m_recorded.size() >= soundimport::MAX_EFFECT_SAMPLES)
        StopRecording();
}

void CClassSoundBox::StopRecording() {
    if (!IsRecording())
        return;
    // Collects what came in since the last WM_CAPTURE, so the end of the sound is not lost; it has
    // to come before the reset. This can pass the limit again, hence the second cut below.
    m_capture->Take(m_recorded);
    m_capture.reset();
    const bool full = m_recorded.size() >= soundimport::MAX_EFFECT_SAMPLES;
    m_recorded.resize(std::min(m_recorded.size(), soundimport::MAX_EFFECT_SAMPLES));
    m_levelDbfs = -HUGE_VAL;
    Offer(soundimport::FromU8(m_recorded), full, "Registrato");
}

// A failed decode returns before Offer, so the previous candidate stays available.
void CClassSoundBox::TakeFile(const std::string& path) {
    CClassSoundStore* store = theApp.Host().ClassSounds();
    std::vector<float> samples;
    bool longer = false;
    std::string error;
    if (!store || !store->Decode(path, samples, longer, error)) {
        Say(error);
        return;
    }
    Offer(std::move(samples), longer, "Dal file");
}

// Common end of both sources. The candidate is replaced only when shaping succeeds; longer tells
// the shaper that the source had already reached or passed the limit.
void CClassSoundBox::Offer(std::vector<float> samples, bool longer, const std::string& from) {
    const soundimport::ShapedSound shaped =
        soundimport::ShapeSound(std::move(samples), soundimport::SoundKind::Effect, longer);
    if (shaped.outcome != soundimport::ShapeOutcome::Ready) {
        // What was offered before stays.
        Say("Non si sente niente: avvicina il microfono e riprova.");
        return;
    }
    // Kept with its header because the store receives the whole file; previews skip
    // WAV_HEADER_BYTES to reach the samples.
    m_candidate = soundimport::MakeWavFile(shaped.samples);
    m_shownSamples = shaped.samples.size();
    const std::string length = soundimport::SecondsText(SecondsOf(shaped.samples.size()));
    const std::string longest =
        soundimport::SecondsText(soundimport::LongestSeconds(soundimport::SoundKind::Effect));
    Say(from + ": " + length + " s. " +
        (shaped.cut ? "Era più lungo di " + longest +
                          " s, quanto può durare un suono: ne ho "
                          "tenuto i primi " +
                          longest + " s. "
                    : "") +
        "Ascolta per sentirlo, Usa per metterlo sull'icona.");
    m_dialog.PreviewSamples(std::span<const std::uint8_t>(m_candidate).subspan(WAV_HEADER_BYTES));
}

// A refusal by the store leaves the box open with the candidate intact, so the user can try again.
void CClassSoundBox::Use() {
    CClassSoundStore* store = theApp.Host().ClassSounds();
    std::string notice, error;
    if (!store || !store->Keep(m_dialog.m_apszEffectFiles[m_effect], m_candidate, notice, error)) {
        Say(error);
        return;
    }
    EndBox(IDOK);
    // Still readable after the box ends: OpenClassSoundBox owns the object and asks for the notice
    // once DoModal returns.
    m_notice = ProgramTextFromUtf8(notice);
}

// Needs no candidate, and sets no notice, so nothing more is said after the box closes.
void CClassSoundBox::Original() {
    CClassSoundStore* store = theApp.Host().ClassSounds();
    std::string error;
    if (!store || !store->Restore(m_dialog.m_apszEffectFiles[m_effect], error)) {
        Say(error);
        return;
    }
    EndBox(IDOK);
}

void CClassSoundBox::OnPaintContent(CDC& dc) {
    const CRect& area = ContentRect();
    dc.SetTextColor(RGB(0, 0, 0));
    std::int32_t y = area.top;
    // The bar's position is fixed, so the wrapped lines have the 58 pixels above it.
    for (const std::string& line : WrapText(dc, m_status, area.Width())) {
        dc.TextOut(area.left, y, line);
        y += dc.GetTextExtent(line).cy;
    }
    // The level of what comes in, and the seconds recorded so far or of the sound on offer.
    const CRect bar = LEVEL_BAR.Offset(area.left, area.top);
    CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush empty(RGB(255, 255, 255));
    dc.SelectObject(&frame);
    dc.SelectObject(&empty);
    dc.Rectangle(bar);
    // Minus infinity means silence or no samples yet, and must not reach the arithmetic below.
    if (IsRecording() && std::isfinite(m_levelDbfs)) {
        // Maps -50..0 dBFS to 0..1: -25 dBFS gives 0.5, which is 159 of the 318 pixels inside the
        // frame. The clamp also covers a sample of 0, whose peak of 128 lies slightly above 0
        // dBFS.
        const double share =
            std::clamp((m_levelDbfs - LEVEL_FLOOR_DBFS) / -LEVEL_FLOOR_DBFS, 0.0, 1.0);
        const auto width = static_cast<std::int32_t>(share * (bar.Width() - 2));
        dc.FillSolidRect({bar.left + 1, bar.top + 1, bar.left + 1 + width, bar.bottom - 1},
                         m_levelDbfs > -3.0 ? LEVEL_LOUD : LEVEL_FILL);
    }
    const std::string seconds =
        soundimport::SecondsText(SecondsOf(m_shownSamples)) + " s di " +
        soundimport::SecondsText(SecondsOf(soundimport::MAX_EFFECT_SAMPLES));
    const CSize extent = dc.GetTextExtent(seconds);
    dc.TextOut(bar.right + 10, bar.top + (bar.Height() - extent.cy) / 2, seconds);
}

// An unset option counts as yes, but the host must also provide a store.
bool CScoreDlg::ClassSoundsOffered() const {
    return theApp.Options().classSounds.value_or(true) && theApp.Host().ClassSounds();
}

void CScoreDlg::OpenClassSoundBox(std::int32_t effect) {
    CClassSoundBox box(*this, effect);
    box.DoModal();
    // Kept, but with something to say (only for this session): said once the box is gone.
    if (!box.Notice().empty())
        MessageBox(box.Notice().c_str(), "Il suono della classe", MB_OK);
}
