// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog's construction, message map and initialisation.
#include "app/score_dlg.h"

#include "app/score_app.h"

#include "audio/wave_clip.h"
#include "class_folder/kept_files.h"

// Routes the main dialog's messages to their handlers and brings its state to a playable start. A
// message enters through OnWndMsg, which closes any pending keyboard step before this table picks
// the handler. OnInitDialog works in a fixed order: the scene index comes first, then the tables
// it selects from, then the kept file and the opening score, and last the keyboard and the sound.
// Some failures are held back until the window has been painted, so that their boxes appear over a
// finished picture.
const MessageMapEntry<CScoreDlg> CScoreDlg::messageMap[] = {
    {WM_PAINT, 0, &CScoreDlg::OnPaint},
    {WM_QUERYDRAGICON, 0, &CScoreDlg::OnQueryDragIcon},
    {WM_RBUTTONUP, 0, &CScoreDlg::OnRButtonUp},
    {WM_MOUSEMOVE, 0, &CScoreDlg::OnMouseMove},
    {WM_LBUTTONUP, 0, &CScoreDlg::OnLButtonUp},
    {WM_COMMAND, IDC_EXIT, &CScoreDlg::OnExit},
    {WM_LBUTTONDOWN, 0, &CScoreDlg::OnLButtonDown},
    {WM_LBUTTONDBLCLK, 0, &CScoreDlg::OnLButtonDblClk},
    {WM_COMMAND, IDC_LISTEN, &CScoreDlg::PlayScore},
    {WM_COMMAND, IDC_STOP, &CScoreDlg::StopScore},
    {WM_COMMAND, IDC_RECORD, &CScoreDlg::RecordScore},
    {WM_COMMAND, ID_EDIT_UNDO, &CScoreDlg::OnEditUndo},
    {WM_COMMAND, ID_EDIT_REDO, &CScoreDlg::OnEditRedo},
    {WM_COMMAND, ID_AMBIENCE, &CScoreDlg::OnAmbience},
    {WM_KEYDOWN, 0, &CScoreDlg::OnKeyDown},
    {WM_ACCESSIBLE_ACTION, 0, &CScoreDlg::OnItemAction},
    {WM_FRAME, 0, &CScoreDlg::OnFrame},
    {WM_CONTRAST_WISH, 0, &CScoreDlg::OnContrastWish},
};

CScoreDlg::CScoreDlg(CWnd* parent) : CDialog(IDD_SCORE, parent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CScoreDlg::~CScoreDlg() = default;

// A key held on a slot makes one step for the whole hold. Whatever ends the hold finishes that
// step before being dispatched, so an undo command, for example, finds it already complete.
bool CScoreDlg::OnWndMsg(const CMessage& message, std::intptr_t& result) {
    if (m_keyStep.slot >= 0 && !ContinuesKeyStep(message))
        FinishKeyStep();
    return DispatchMessageMap<CScoreDlg>(*this, messageMap, message, result);
}

void CScoreDlg::DoDataExchange(CDataExchange*) {}  // no control is bound to a member

CursorHandle CScoreDlg::OnQueryDragIcon() {
    return reinterpret_cast<CursorHandle>(m_hIcon);
}

// What the launcher left to read shows over the program as it starts.
void CScoreDlg::OnModalStart() {
    // The notice is taken out of the application object as it is shown, so a second call shows
    // nothing.
    theApp.ShowLauncherNotice(*this);
}

bool CScoreDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<std::intptr_t>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<std::intptr_t>(m_hIcon));

    m_nScene = SceneFromCommandLine(GetCommandLineA());

    m_nDragMode = DRAG_NONE;
    m_nDragRegion = 0;
    m_pScoreArea = &ScoreArea;
    m_dwPreviewBytes = PREVIEW_BUFFER_BYTES;
    m_hInstance = AfxGetInstanceHandle();

    ResetScore();

    // These point into RegionTable itself, not at copies. They must be set before OpenScoreCode,
    // which moves the slot rectangles through them.
    for (std::int32_t r = 0; r < REGION_COUNT; ++r)
        m_pRegions[r] = &RegionTable[r];
    for (std::int32_t i = 0; i < EFFECT_COUNT; ++i) {
        m_apszEffectNames[i] = EffectTable::displayNames[i];
        m_apszEffectFiles[i] = EffectTable::fileNames[i];
    }
    for (std::int32_t j = 0; j < SCENE_COUNT; ++j) {
        m_apszSceneFiles[j] = SceneTable::fileNames[j];
        m_awScenePictures[j] = SceneTable::pictures[j];
        m_awSceneLabels[j] = SceneTable::labels[j];
    }

    SetWindowText(SceneTable::titles[m_nScene]);

    RemoveLeftovers();
    const FileFault held = HoldKeptScore();
    // Only this fault ends the dialog, before a score is opened or sound started. Any other fault
    // lets the run go on and is told at the end.
    if (held == FileFault::InUse) {
        MessageBox("Questa scena \xE8 gi\xE0 aperta in un'altra finestra di Quorvel.", "Quorvel",
                   MB_OK);
        EndDialog(IDCANCEL);
        return true;
    }
    // Even a refused code sets m_sKeptCode to the score as it stands, so KeepScore writes nothing
    // until something changes. An empty code does not count as refused.
    const bool refused = !OpenScoreCode(theApp.Options().score);  // opening is no step

    SetStaticBitmap(IDC_SCENE_PICTURE, m_awScenePictures[m_nScene]);
    SetStaticBitmap(IDC_SCENE_LABEL, m_awSceneLabels[m_nScene]);

    m_bPlaying = 0;
    m_nSampleRate = SOUND_RATE;
    // Recording tries numbers from here: with QUORVEL0.WAV and QUORVEL1.WAV present, the first
    // recording becomes QUORVEL2.WAV and leaves the counter at 3.
    m_wFileCounter = 0;
    m_bAmbienceHeard = theApp.Options().ambience.value_or(true) ? 1 : 0;
    ShowHighContrast(theApp.Options().highContrast.value_or(false));

    m_hPointCursor = LoadCursor(m_hInstance, IDC_HAND_POINT);
    // A null module asks for a system cursor; the other two come from the program's own resources.
    m_hSizeCursor = LoadCursor(nullptr, IDC_SIZEWE);
    m_hGrabCursor = LoadCursor(m_hInstance, IDC_HAND_GRAB);

    SetUpKeyboard();
    StartSound();  // the dialog runs with or without sound
    if (refused || held != FileFault::None) {
        // Over the plain start, painted, as the run goes on from there.
        InvalidateRect(nullptr, true);
        UpdateWindow();
    }
    if (refused)
        MessageBox("Questa partitura non si pu\xF2 aprire.", "Errore", MB_OK);
    // A folder the pupil cannot keep work in is said at the start, not at the first step.
    TellNotKept(held, KeptScoreFile(theApp.Backend().LoginName(), m_apszSceneFiles[m_nScene]));
    return true;
}

// Returns the control's answer to STM_SETIMAGE, or 0 without loading the bitmap when the dialog
// has no such control.
std::intptr_t CScoreDlg::SetStaticBitmap(std::uint16_t controlId, std::uint16_t bitmapId) {
    CWnd* control = GetDlgItem(controlId);
    if (!control)
        return 0;
    const BitmapHandle bitmap = LoadBitmap(m_hInstance, bitmapId);
    return control->SendMessage(STM_SETIMAGE, IMAGE_BITMAP,
                                reinterpret_cast<std::intptr_t>(bitmap));
}
