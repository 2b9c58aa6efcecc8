// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of the framework: the application object, the modal dialog with its controls and its
// message map, and the services a window offers its handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/accessible_items.h"
#include "framework/backend.h"
#include "framework/gdi.h"
#include "framework/keyboard_focus.h"
#include "framework/messages.h"
#include "framework/presentation_overlay.h"
#include "framework/resources.h"

constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t STM_SETIMAGE = 0x0172;
constexpr std::uint32_t IMAGE_BITMAP = 0;
constexpr std::uint32_t WM_SETICON = 0x0080;
constexpr std::uint32_t ICON_SMALL = 0;
constexpr std::uint32_t ICON_BIG = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

int GetSystemMetrics(int index);

// Splits text into lines no wider than the width, at its line feeds and between words; a word
// wider than the width stands on a line of its own. measure gives a line's width in pixels.
std::vector<std::string> WrapText(std::string_view text, std::int32_t width,
                                  const std::function<std::int32_t(std::string_view)>& measure);
// The same in the font selected into dc.
std::vector<std::string> WrapText(CDC& dc, std::string_view text, std::int32_t width);

// A caption whose Alt letter is marked with '&' ("&Registra"): the caption as shown, where the
// letter stands in it, and its key (the letter in upper case); npos and 0 where none is marked.
struct CMnemonic {
    std::string text;
    std::size_t at;
    char key;
};
CMnemonic ReadMnemonic(std::string_view caption);
// The same for a button: no key where the platform keeps that Alt letter for itself.
CMnemonic ReadButtonMnemonic(std::string_view caption);

class CDialog;
class CModalBox;
class CWinApp;

// A message-map line: a message (and, for WM_COMMAND, the command id) and the handler that
// takes it. Handlers have the shapes the messages need.
template <class T>
struct MessageMapEntry {
    using Plain = void (T::*)();
    using Mouse = void (T::*)(std::uint32_t keyFlags, CPoint point);
    using Query = CursorHandle (T::*)();
    // A key (WM_KEYDOWN, WM_KEYUP) with its KEY_ flags, or an accessible item's id.
    using Key = void (T::*)(std::uint32_t key, std::uint32_t keyFlags);
    std::uint32_t message;
    std::uint16_t commandId;
    std::variant<Plain, Mouse, Query, Key> handler;
};

template <class T>
bool DispatchMessageMap(T& target, std::span<const MessageMapEntry<T>> map, const CMessage& m,
                        std::intptr_t& result) {
    for (const MessageMapEntry<T>& e : map) {
        if (e.message != m.message || (m.message == WM_COMMAND && e.commandId != m.commandId))
            continue;
        if (auto* plain = std::get_if<typename MessageMapEntry<T>::Plain>(&e.handler))
            (target.*(*plain))();
        else if (auto* mouse = std::get_if<typename MessageMapEntry<T>::Mouse>(&e.handler))
            (target.*(*mouse))(m.keyFlags, m.point);
        else if (auto* query = std::get_if<typename MessageMapEntry<T>::Query>(&e.handler))
            result = reinterpret_cast<std::intptr_t>((target.*(*query))());
        else if (auto* key = std::get_if<typename MessageMapEntry<T>::Key>(&e.handler))
            (target.*(*key))(m.key, m.keyFlags);
        return true;
    }
    return false;
}

class CWnd {
public:
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The child control with the id, or null.
    virtual CWnd* GetDlgItem(int id);
    virtual void SetWindowText(std::string_view text);
    const std::string& GetWindowText() const { return m_text; }
    virtual void InvalidateRect(const CRect* rect, bool erase);
    int MessageBox(const char* text, const char* caption = nullptr, std::uint32_t type = MB_OK);
    // The window's default handling of the message being handled now.
    std::intptr_t Default();
    bool IsIconic() const;
    virtual std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam,
                                      std::intptr_t lParam);
    void GetClientRect(CRect* rect) const;
    // Position and size in the parent's client area (the dialog's own: its client area).
    const CRect& WindowRect() const { return m_rect; }
    int GetDlgCtrlID() const { return m_id; }
    virtual CDialog* Dialog() = 0;

protected:
    CWnd() = default;

    int m_id = 0;
    CRect m_rect;
    std::string m_text;
};

// A child control of a dialog: static text, static bitmap or push button.
class CControl final : public CWnd {
public:
    CControl(CDialog& owner, const DialogControl& definition);

    void SetWindowText(std::string_view text) override;
    void InvalidateRect(const CRect* rect, bool erase) override;
    std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) override;
    CDialog* Dialog() override { return &m_owner; }

    ControlKind Kind() const { return m_kind; }
    bool IsVisible() const { return (m_style & WS_VISIBLE) != 0; }
    BitmapHandle Image() const { return m_image; }
    // The Alt letter of a button's caption ("&Esci": E), or 0.
    char Mnemonic() const;
    void Paint(CDC& dc);

private:
    CDialog& m_owner;
    ControlKind m_kind;
    std::uint32_t m_style;
    BitmapHandle m_image = nullptr;
};

class CDataExchange {};

// A dialog's shortcut: a key with exactly these modifiers, or a tap of that many fingers, and
// the command it sends. Those that repeat act on a key's automatic repeats too.
struct CShortcut {
    std::uint32_t message;    // WM_KEYDOWN or WM_TOUCHTAP
    std::uint32_t key;        // the key, or the number of fingers
    std::uint32_t modifiers;  // of a key
    std::uint16_t command;
    bool repeats = true;
};

class CDialog : public CWnd {
public:
    CDialog(std::uint16_t templateId, CWnd* parent);
    ~CDialog() override;

    // Creates the window, runs the modal loop until EndDialog, destroys the window and returns
    // the end code; -1 when the dialog cannot be created.
    std::intptr_t DoModal();

    // The steps the modal loop is made of, for tests that drive a dialog message by message.
    bool Create();
    // Handles one input message. With wait, paints what the messages so far changed before it
    // waits for the next. False when there was none, or the window system has gone.
    bool PumpMessage(bool wait);
    // Paints what is invalid and presents what changed.
    void UpdateWindow();
    // Presents what changed of the screen and of the overlays, after handing the backend the
    // accessible items where they changed and the announcements made since the last present.
    void PresentChanges();
    void DestroyWindow();
    bool IsEnded() const { return m_ended; }
    std::intptr_t EndCode() const { return m_endCode; }

    // Only marks the end: the handler that called it runs on, and the loop stops after the
    // message in hand.
    void EndDialog(std::intptr_t result);

    virtual bool OnInitDialog();
    // Once the modal dialog is created and painted, before its loop takes any input.
    virtual void OnModalStart() {}
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}
    // F11's command: the whole screen or the window, except in a kiosk.
    void ToggleFullscreen();
    bool UpdateData(bool saveAndValidate);

    CWnd* GetDlgItem(int id) override;
    // The title that panels and window lists show.
    void SetWindowText(std::string_view text) override;
    void InvalidateRect(const CRect* rect, bool erase) override;
    std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) override;
    CDialog* Dialog() override { return this; }

    // For the framework and the paint device context.
    CCanvas* Canvas() { return m_canvas.get(); }
    const CRect& PaintRect() const { return m_paintRect; }
    const DialogTemplate* Template() const { return m_template; }
    CFont& DialogFont() { return m_font; }
    void InvalidateControl(CControl& control);
    void NoteCursorSet() { m_cursorSet = true; }
    std::span<const std::unique_ptr<CControl>> Controls() const { return m_controls; }

    // Decorations over the presented picture (framework/presentation_overlay.h).
    CPresentationOverlays& Overlays() { return m_overlays; }
    // The accessible items of the window (framework/accessible_items.h): the derived dialog's
    // parts add theirs, in tree order; an open box adds its own after them.
    virtual void DescribeItems(CAccessibleItems& items) const { (void)items; }
    // The description as last handed to the backend.
    const CAccessibleItems& AccessibleItems() const { return m_items; }
    // Says the text (the program's 8-bit text) at the next present, after the items.
    void Announce(std::string_view text);
    // The keyboard's focus among the items: the derived dialog sets its groups. While the focus
    // is in a group, the keys that are not the dialog's own (Enter, Space, Delete, ...) reach the
    // dialog as WM_KEYDOWN, and Esc takes the focus out; outside the groups Enter and Esc are
    // IDOK and IDCANCEL.
    CKeyboardFocus& KeyboardFocus() { return m_focus; }
    // WM_FRAME at the display's pace while on (CBackend::RequestFrames).
    void RequestFrames(bool on);
    // The derived dialog's own shortcuts, beside every dialog's (Ctrl+Z, Ctrl+Y, Ctrl+Alt+Q, the
    // taps of two and three fingers); they act wherever the keyboard's focus is. The table must
    // outlive the dialog.
    void SetShortcuts(std::span<const CShortcut> shortcuts) { m_shortcuts = shortcuts; }
    // The box open over the dialog, which describes its own items; null when there is none.
    void SetOpenBox(CModalBox* box) { m_openBox = box; }
    CModalBox* OpenBox() const { return m_openBox; }

protected:
    // The derived dialog's message map; true when it handled the message.
    virtual bool OnWndMsg(const CMessage& message, std::intptr_t& result);

private:
    std::intptr_t Dispatch(const CMessage& message);
    void DefaultHandling(const CMessage& message);
    // The command of a key (Enter, Esc, F1, an Alt mnemonic, a shortcut) or of a touch tap.
    bool TranslateKey(const CMessage& key, CMessage& command) const;
    // The focus ring's place: around the focused item, while no box is open.
    class CFocusRing final : public CPresentationOverlay {
    public:
        explicit CFocusRing(const CDialog& dialog) : m_dialog(dialog) {}
        CRect Extent() const override;
        void Apply(CSurface& picture, const CRect& clip) const override;

    private:
        const CDialog& m_dialog;
    };

    std::uint16_t m_templateId;
    const DialogTemplate* m_template = nullptr;
    std::unique_ptr<CCanvas> m_canvas;
    std::vector<std::unique_ptr<CControl>> m_controls;
    CFont m_font;
    CRect m_invalid;
    bool m_eraseInvalid = false;
    std::vector<CControl*> m_invalidControls;
    CRect m_paintRect;
    const CMessage* m_current = nullptr;
    bool m_cursorSet = false;
    bool m_paintedIconic = false;  // painted while minimised: all to paint again when restored
    bool m_created = false;
    bool m_ended = false;
    std::intptr_t m_endCode = 0;
    CPresentationOverlays m_overlays;
    CAccessibleItems m_items;
    bool m_itemsPublished = false;
    std::vector<std::string> m_announcements;
    CModalBox* m_openBox = nullptr;
    std::span<const CShortcut> m_shortcuts;
    CKeyboardFocus m_focus;
    CFocusRing m_ring{*this};
};

// The paint device context: clipped to the area being painted, which it validates.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
};

// A device context over the whole client area, for drawing outside painting.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
};

// How the program wants its window, given before the first one opens.
struct CWindowOptions {
    std::optional<double> scale;  // the picture's scale asked for; the largest that fits if none
    bool fullscreen = false;
    // The class cannot leave by accident: Enter, Esc and F11 do not end the dialog nor leave the
    // full screen; Ctrl+Alt+Q still ends it.
    bool kiosk = false;
};

class CWinApp {
public:
    // The one application object registers itself here; its name is the caption of its boxes.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() { return false; }
    // The process's exit status, once InitInstance has returned.
    virtual int ExitInstance() { return 0; }
    // Commands that no window handled.
    virtual bool OnCmdMsg(std::uint16_t id);
    void OnHelp() {}  // the program has no help file to show

    void SetDialogBkColor(ColourValue background, ColourValue text);
    ColourValue DialogBkColour() const { return m_dialogBk; }
    ColourValue DialogTextColour() const { return m_dialogText; }
    const CSurface* LoadIcon(std::uint16_t id);

    // The window system and the program's resources, set by the entry point.
    void Attach(CBackend& backend, CResourceModule& resources);
    CBackend& Backend() { return *m_backend; }
    CResourceModule& Resources() { return *m_resources; }
    const std::string& AppName() const { return m_appName; }
    const std::string& CommandLine() const { return m_commandLine; }
    const CWindowOptions& WindowOptions() const { return m_windowOptions; }
    void SetWindowOptions(const CWindowOptions& options) { m_windowOptions = options; }
    // Shows the cursor and returns the one shown before.
    CursorHandle ShowCursor(CursorHandle cursor);
    CursorHandle Cursor() const { return m_cursor; }

    CWnd* m_pMainWnd = nullptr;

private:
    std::string m_appName;
    CBackend* m_backend = nullptr;
    CResourceModule* m_resources = nullptr;
    std::string m_commandLine;
    CWindowOptions m_windowOptions;
    CursorHandle m_cursor = nullptr;
    ColourValue m_dialogBk = RGB(255, 255, 255);
    ColourValue m_dialogText = RGB(0, 0, 0);
};

CWinApp* AfxGetApp();
ModuleHandle AfxGetInstanceHandle();
// A box owned by the main window, or by the desktop when there is none.
int AfxMessageBox(const char* text, std::uint32_t type = MB_OK);
const char* GetCommandLineA();
BitmapHandle LoadBitmap(ModuleHandle instance, std::uint16_t id);
// With a null module, the system cursor of that id (IDC_SIZEWE, IDC_ARROW).
CursorHandle LoadCursor(ModuleHandle instance, std::uint16_t id);
// Returns the cursor shown before.
CursorHandle SetCursor(CursorHandle cursor);
// A finger's reach of so many CSS pixels (about a quarter of a millimetre each, whatever the
// picture's scale) in client pixels, rounded down.
std::int32_t TouchReach(std::int32_t cssPixels);

// The default sound device, which lives as long as the program; false when there is none.
bool DirectSoundCreate(CSoundDevice** device);

// Runs the application object on a backend: what the entry point of the program calls.
int AfxWinMain(CBackend& backend, CResourceModule& resources);
