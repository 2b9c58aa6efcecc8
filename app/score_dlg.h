// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog: it owns all of the program's state for the whole run, and its operations
// are defined in the files of the subsystems that own them (catalogue, score, audio, editor).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "audio/wav_format.h"
#include "catalogue/catalogue.h"
#include "editor/contrast_look.h"
#include "editor/playback_view.h"
#include "editor/tap_editing.h"
#include "framework/sound_device.h"
#include "framework/sound_format.h"
#include "framework/wnd.h"
#include "score/score_history.h"
#include "score/score_model.h"

class CWaveClip;

// Dialog template and controls.
constexpr std::uint16_t IDD_SCORE = 102;
constexpr std::uint16_t IDR_MAINFRAME = 129;
constexpr std::uint16_t IDB_BANNER = 129;
constexpr std::uint16_t IDB_QUOTE_CLOSE = 131;
constexpr std::uint16_t IDB_QUOTE_OPEN = 132;
constexpr std::uint16_t IDC_HAND_POINT = 139;
constexpr std::uint16_t IDB_PALETTE = 143;
constexpr std::uint16_t IDC_HAND_GRAB = 147;
constexpr std::uint16_t IDC_HINT_TEXT = 1000;
constexpr std::uint16_t IDC_SCENE_PICTURE = 1001;
constexpr std::uint16_t IDC_BANNER = 1002;
constexpr std::uint16_t IDC_PALETTE = 1003;
constexpr std::uint16_t IDC_QUOTE_OPEN = 1004;
constexpr std::uint16_t IDC_QUOTE_CLOSE = 1005;
constexpr std::uint16_t IDC_EFFECT_NAME = 1006;
constexpr std::uint16_t IDC_EXIT = 1007;
constexpr std::uint16_t IDC_LISTEN = 1008;
constexpr std::uint16_t IDC_STOP = 1009;
constexpr std::uint16_t IDC_RECORD = 1012;
constexpr std::uint16_t IDC_SCENE_LABEL = 1014;
// The program's own command, beside the template's: the ambience silenced or heard again.
constexpr std::uint16_t ID_AMBIENCE = 32771;

constexpr ColourValue DIALOG_BK_COLOUR = RGB(255, 255, 255);
constexpr ColourValue DIALOG_TEXT_COLOUR = RGB(132, 126, 172);

// Sound.
constexpr std::uint32_t RENDER_SLACK_BYTES = 20;
// The largest sample block the program allocates (about 25 minutes); a header that declares
// more is damaged and must not exhaust memory.
constexpr std::uint32_t MAX_SOUND_BYTES = 16u * 1024 * 1024;
static_assert(MAX_SOUND_BYTES / SOUND_RATE >= 25 * 60 && MAX_SOUND_BYTES >= PREVIEW_BUFFER_BYTES);
constexpr std::uint16_t BUF_PREVIEW = 0;
constexpr std::uint16_t BUF_TRACK0 = 1;
constexpr std::uint16_t BUF_TRACK1 = 2;
constexpr std::uint16_t BUF_TRACK2 = 3;
constexpr std::uint16_t BUF_TRACK3 = 4;
constexpr std::uint16_t BUF_BACKGROUND = 5;
constexpr std::size_t BUFFER_COUNT = 6;

// Painting and editing.
constexpr ColourValue SLOT_FILL_COLOUR = RGB(153, 204, 204);
constexpr ColourValue BODY_COLOUR_MIN = 0x0099CCCC;
constexpr std::int32_t PALETTE_CELL = 33;

// The window's accessible items (framework/accessible_items.h), by id.
constexpr std::uint32_t ITEM_SCENE = 1;    // the scene's name
constexpr std::uint32_t ITEM_HINT = 2;     // how to begin with the keyboard
constexpr std::uint32_t ITEM_PALETTE = 3;  // the grid of effects, rows ITEM_PALETTE_ROW + r
constexpr std::uint32_t ITEM_SCORE = 4;    // the grid of slots, rows ITEM_TRACK + t
constexpr std::uint32_t ITEM_WORDS = 5;    // the transport strip's words
// The ambience's switch, "Sfondo: acceso"/"spento": beside the picture, not in it (no bounds;
// the page shows it as a button of its own).
constexpr std::uint32_t ITEM_AMBIENCE = 6;
constexpr std::uint32_t ITEM_PALETTE_ROW = 10;
constexpr std::uint32_t ITEM_TRACK = 20;
constexpr std::uint32_t ITEM_EFFECT = 100;  // + the effect's index
constexpr std::uint32_t ITEM_SLOT = 200;    // + the slot's index
constexpr std::uint32_t ITEM_WORD = 300;    // + the word's place in the strip

enum DragMode : std::int32_t {
    DRAG_NONE = 0,
    DRAG_MOVE = 1,
    DRAG_LEFT_EDGE = 2,
    DRAG_RIGHT_EDGE = 3
};

class CScoreDlg : public CDialog {
public:
    explicit CScoreDlg(CWnd* parent = nullptr);
    ~CScoreDlg() override;

    // ---- start-up and end
    bool OnInitDialog() override;
    void OnModalStart() override;
    void DoDataExchange(CDataExchange* exchange) override;
    CursorHandle OnQueryDragIcon();
    std::intptr_t SetStaticBitmap(std::uint16_t controlId, std::uint16_t bitmapId);

    // ---- score
    void ResetScore();
    void CommitSlotGeometry(std::int32_t s);
    void AssignSlot(std::int32_t s);
    void ClearSlot(std::int32_t s);
    void OnEditUndo();
    void OnEditRedo();

    // ---- kept work
    // Starts the score as the code says (an empty code: as it is); false, and the score left
    // as it is, when the code is refused or belongs to another scene.
    bool OpenScoreCode(std::string_view code);
    // Keeps the score's code where it can be reopened from, when it changed.
    void KeepScore();
    // Keeps the score's code beside the recording that has just taken that name.
    void KeepRecordingScore(const char* recording);
    // Holds the user's kept file of the scene for the run; InUse when another program holds it
    // (the same scene open twice).
    FileFault HoldKeptScore();
    // Says, the first time in a run, that the work cannot be kept in the file, and why.
    void TellNotKept(FileFault fault, const std::string& file);
    // Removes what recordings and kept codes left half written when a program died.
    void RemoveLeftovers();

    // ---- clips and sound
    std::int32_t LoadClip(const char* fileName);
    void StartSound();
    std::int32_t InitSound();
    void CreateBuffers(std::uint16_t first, std::uint16_t last, std::uint32_t size);
    void StartBackground();
    std::int32_t LoadPreview(std::int32_t effect, std::uint16_t buffer);
    void PlayPreview(std::uint16_t buffer);
    // Silences the ambience or lets it be heard again; its loop goes on meanwhile.
    void OnAmbience();
    // "Sfondo: acceso" or "Sfondo: spento".
    const char* AmbienceName() const {
        return m_bAmbienceHeard ? "Sfondo: acceso" : "Sfondo: spento";
    }
    void ShutdownAudio();
    void PlayScore();
    void StopScore();
    std::int32_t RenderTrack(std::int32_t track);
    void RecordScore();
    // Adds b's deviation from silence, shifted right (toward minus infinity), to a, saturated.
    static std::uint8_t MixSample(std::uint8_t a, std::uint8_t b, std::int32_t shift) {
        const std::int32_t v =
            static_cast<std::int32_t>(a) + ((static_cast<std::int32_t>(b) - 128) >> shift);
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    static void BuildWavHeader(std::uint32_t dataLength, std::uint32_t sampleRate,
                               std::span<std::uint8_t, WAV_HEADER_BYTES> header);
    std::int32_t WriteWavFile(std::span<const std::uint8_t, WAV_HEADER_BYTES> header,
                              std::span<const std::uint8_t> data);

    // ---- editor
    void OnPaint();
    void DrawSeparator(CDC& dc);
    // The slots of the tracks in `tracks` (a bit per track) and their labels, in the look's
    // colours; those in `lit` (a bit per slot) with the lit fill and a bold label.
    void PaintSlots(CDC& dc, std::uint32_t tracks, std::uint32_t lit, const CSlotLook& look);
    // ---- the score made visible while it plays
    // A frame of the display: the playhead and the lit slots follow the audio clock.
    void OnFrame();
    // The playhead and lit slots for a sample of the loop being heard.
    void ShowPlayback(std::uint32_t sample);
    // The high-contrast look on or off, the score's playback shown in it.
    void ShowHighContrast(bool on);
    // The system's wish for more contrast changed (more: 1 or 0), where no setting chose a look.
    void OnContrastWish(std::uint32_t more, std::uint32_t);
    // The colours the presentation shows the slots in now.
    CSlotLook SlotLook() const {
        return m_bHighContrast ? HIGH_CONTRAST_SLOT_LOOK : DEFAULT_SLOT_LOOK;
    }
    std::int32_t FindRegion(std::int32_t first, std::int32_t last, CPoint point) const;
    void OnLButtonDown(std::uint32_t flags, CPoint point);
    void OnLButtonUp(std::uint32_t flags, CPoint point);
    void OnLButtonDblClk(std::uint32_t flags, CPoint point);
    void OnRButtonUp(std::uint32_t flags, CPoint point);
    void OnMouseMove(std::uint32_t flags, CPoint point);
    void OnExit();

    // ---- the keyboard and assistive technology
    // The palette, the score and the strip's words as accessible items.
    void DescribeItems(CAccessibleItems& items) const override;
    // The keyboard's focus groups: the palette, the score, the strip's words.
    void SetUpKeyboard();
    // The focused item's keys (the framework moves the focus itself).
    void OnKeyDown(std::uint32_t key, std::uint32_t flags);
    // An item's action: the palette icon's click, the slot's double click, the word's press.
    void OnItemAction(std::uint32_t item, std::uint32_t flags);
    // "Traccia 2, primo posto: Cane, da 1,2 a 3,0 secondi", "Traccia 4, secondo posto: vuoto".
    std::string SlotName(std::int32_t s) const;
    // Picks the effect as a click on its icon does: named, previewed.
    void SelectEffect(std::int32_t effect);

    // ---- the class's own sounds
    // The effect whose palette cell holds the point, which lies in the palette.
    std::int32_t PaletteEffectAt(CPoint point) const;
    void OpenClassSoundBox(std::int32_t effect);
    // Whether an icon's right click (or Shift+F10) opens that box: a class's sounds can be kept
    // and the settings did not turn the box off.
    bool ClassSoundsOffered() const;
    // Plays samples once through the preview buffer, cut to it.
    void PreviewSamples(std::span<const std::uint8_t> samples);

    // ---- state, in this order; read by the tests
    std::int32_t m_nScene = 0;
    std::int32_t m_nSelectedEffect = -1;
    std::int32_t m_bPlaying = 0;
    std::int32_t m_nSampleRate = 0;
    std::uint32_t m_dwBackgroundBytes = 0;
    std::uint32_t m_dwPreviewBytes = 0;
    std::int32_t m_nDragMode = DRAG_NONE;
    std::int32_t m_nDragRegion = 0;
    std::int32_t m_nGrabDistance = 0;
    std::int32_t m_nWidthAtPress = 0;
    const CRect* m_pScoreArea = nullptr;
    std::array<std::uint16_t, SCENE_COUNT> m_awScenePictures{};
    std::array<std::uint16_t, SCENE_COUNT> m_awSceneLabels{};
    ScoreSlots m_slots{};
    CScoreHistory m_history;  // the score's steps, for undo and redo
    ModuleHandle m_hInstance = nullptr;
    std::array<CSoundBuffer*, BUFFER_COUNT> m_pSoundBuffers{};  // owned by the device
    CSoundDevice* m_pDirectSound = nullptr;                     // lives as long as the program
    IconHandle m_hIcon = nullptr;
    CursorHandle m_hPointCursor = nullptr;
    CursorHandle m_hSizeCursor = nullptr;
    CursorHandle m_hGrabCursor = nullptr;
    std::uint32_t m_dwPreviewFillBytes = 0;
    std::int32_t m_bPreviewReady = 0;
    std::unique_ptr<CWaveClip> m_pCurrentClip;
    std::uint16_t m_wFileCounter = 0;
    std::array<const char*, EFFECT_COUNT> m_apszEffectNames{};
    std::array<const char*, EFFECT_COUNT> m_apszEffectFiles{};
    std::array<const char*, SCENE_COUNT> m_apszSceneFiles{};
    std::array<CRect*, REGION_COUNT> m_pRegions{};
    std::string m_sKeptCode;  // the code of the score as kept last, or as it started
    std::int32_t m_bAmbienceHeard = 1;
    // While the score plays: where each slot was laid, its effect then, and what shows it.
    SoundingRanges m_sounding{};
    std::array<std::int32_t, SLOT_COUNT> m_nPlayingEffects{};
    CPlayheadOverlay m_playhead;
    CLitSlotsOverlay m_litSlots{*this};
    // Single-pointer editing: the slot selected by a tap (-1 none), its handle armed to stretch,
    // and whether the last press may be a tap (a finger's, or the mouse's when it taps) and where.
    std::int32_t m_nTapSlot = -1;
    bool m_bTapStretch = false;
    bool m_bTapPress = false;
    bool m_bTapTouch = false;
    CPoint m_tapPress;
    CTapMarksOverlay m_tapMarks{*this};
    std::int32_t m_bHighContrast = 0;
    CHighContrastLook m_contrastLook{*this};
    std::unique_ptr<CWaveClip> m_pAmbienceClip;  // kept for the run, to be heard again
    bool m_bToldNotKept = false;                 // that the work cannot be kept, said once a run
    std::unique_ptr<CKeptText> m_pKeptText;      // the user's kept file of the scene, held

protected:
    bool OnWndMsg(const CMessage& message, std::intptr_t& result) override;

private:
    void InvalidateScore();
    // Writes the ambience into its looping buffer, or silence while it is not to be heard;
    // false when there is no buffer or it cannot be locked.
    bool FillBackground();
    // An undo or a redo, said as done to its slot, or that there was none.
    void TakeHistoryStep(std::int32_t (CScoreHistory::*step)(ScoreSlots&), const char* done,
                         const char* none);
    // After an undo or a redo: the slot's rectangle follows its record, and the score repaints.
    void ShowRestoredSlot(std::int32_t s);
    // Slot editing's share of the shared mouse handlers.
    void EndDrag();
    void DragTo(CPoint point);
    void ShowSlotCursor(CPoint point);
    void RunTransportCommand(std::int32_t x);
    // Stops and releases the four tracks, where they play.
    void StopTracks();
    // Says the name of the file just written.
    void AnnounceRecording();
    // A focused slot moved (or its right edge, with stretch) by dx pixels as a drag would, the
    // step made when the key is let go.
    void NudgeSlot(std::int32_t s, std::int32_t dx, bool stretch, std::uint32_t key);
    // The step of a key held on a slot: one for the whole hold, kept once. It ends with any
    // message but the key's repeats (its release among them).
    void FinishKeyStep();
    bool ContinuesKeyStep(const CMessage& message) const;
    // Says the slot as it is now, after what was done to it ("" or "Annullato: ").
    void AnnounceSlot(std::int32_t s, std::string_view done = {});
    struct CKeyStep {
        std::int32_t slot = -1;  // none
        std::uint32_t key = 0;
        ScoreSlot before{};
    };
    CKeyStep m_keyStep;
    // Copies a slot's clip, repeated to fill its length, into a block: stores for a track,
    // half-amplitude mixes for a recording. Returns the samples of the block it wrote.
    CSoundingRange LoadSlotInto(const ScoreSlot& slot, std::uint32_t backgroundBytes,
                                std::span<std::uint8_t> block, bool mix);
    // Single-pointer editing (editor/tap_editing.h): whether a press of these flags taps; the
    // selection (-1 none); a tap released on a slot that was pressed there, true when it was
    // one; a tap on the selected slot's track, true when it moved or stretched it.
    bool TapsEdit(std::uint32_t flags) const;
    void SelectTapSlot(std::int32_t s);
    bool TapOnSlot(std::int32_t s, CPoint point);
    bool TapOnTrack(CPoint point);
    // The selected slot moved to the tap, or stretched to it when its handle is armed.
    void TapStep(CPoint point);
    // The playhead and the lit slots shown over the score from Listen to Stop.
    void StartPlaybackView(const SoundingRanges& sounding);
    void StopPlaybackView();

    static const MessageMapEntry<CScoreDlg> messageMap[];
};
