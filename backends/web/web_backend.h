// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend: the framework's framebuffer shown in one canvas of the page, the page's
// pointer and key events as the framework's messages, CSS cursors, the message box as an HTML
// dialog, canvas text, Web Audio and the browser's storage. The page's own script
// (quorvel_page.js) serves the browser's side; this class holds the framework's rules.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "framework/backend.h"
#include "framework/click_counter.h"
#include "framework/held_buttons.h"
#include "program/program_host.h"

// One input event as the page reports it, in client coordinates.
struct CWebEvent {
    // Capture: the microphone has recorded more; Drop: a file chosen or dropped, decoded as the
    // page's file number key; Frame: the display is ready for the next frame, while the program
    // asks for frames; KeyUp: a key let go; ItemFocus and ItemAction: the focus moved to the
    // accessible item whose id is key (0: out of them), or its element was clicked by assistive
    // technology; Contrast: the browser's wish for more contrast changed (key 1: more, 0: none).
    enum Kind : std::int32_t {
        None,
        Down,
        Up,
        Move,
        Key,
        Blur,
        Tap,
        Capture,
        Drop,
        Frame,
        KeyUp,
        ItemFocus,
        ItemAction,
        Contrast
    };
    std::int32_t kind = None;
    std::int32_t button = 0;  // pointer: 0 left, 1 middle, 2 right
    CPoint point;
    std::int32_t flags = 0;  // WEB_ bits below
    std::int32_t key = 0;    // Key: the framework's key code; Tap: the number of fingers
    std::int32_t time = 0;   // milliseconds, the page's clock
};
constexpr std::int32_t WEB_CONTROL = 0x1, WEB_SHIFT = 0x2, WEB_ALT = 0x4, WEB_REPEAT = 0x8,
                       WEB_TOUCH = 0x10, WEB_DOUBLE = 0x20, WEB_LEFT_HELD = 0x40,
                       WEB_RIGHT_HELD = 0x80, WEB_MIDDLE_HELD = 0x100;

// The program's host too: the page keeps the composition's code in its address, offers its file
// picker and keeps the class's sounds in the browser's storage.
class CWebBackend final : public CBackend, public CProgramHost {
public:
    CWebBackend(int argc, char** argv);
    ~CWebBackend() override;
    CWebBackend(const CWebBackend&) = delete;
    CWebBackend& operator=(const CWebBackend&) = delete;

    std::string CommandLine() const override { return m_commandLine; }
    CFontEngine& Fonts() override { return *m_fonts; }
    CFileSystem& Files() override { return *m_files; }
    CSoundDevice* SoundDevice() override;
    bool OpenWindow(CSize client) override;
    void CloseWindow() override;
    void SetIcon(const CSurface* icon, bool big) override;
    void SetTitle(std::string_view utf8) override;
    void ShowScoreCode(std::string_view code) override;
    void KeepSessionSetting(std::string_view name, std::string_view value) override;
    void RequestFrames(bool on) override;
    bool IsIconic() const override { return false; }  // a hidden tab still keeps its canvas
    // The page fills the browser's window already; the browser's own F11 fills the screen.
    void SetFullscreen(bool) override {}
    bool IsFullscreen() const override { return false; }
    bool NextMessage(CMessage& message, bool wait) override;
    void Present(const CSurface& screen, const CRect& changed) override;
    void SetCursor(CursorHandle cursor) override;
    double TouchScale() const override;
    void AnnounceText(std::string_view text) override;
    void SetAccessibleItems(const CAccessibleItems& items) override;
    void ReleaseHeldButtons() override;
    bool KeepsAltKey(char key) const override { return key == 'D'; }  // the address bar
    int MessageBox(CWnd& owner, std::string_view text, std::string_view caption,
                   std::uint32_t type) override;
    std::unique_ptr<CCaptureDevice> OpenCapture(std::string& error) override;
    bool ChooseSoundFile() override;
    CClassSoundStore* ClassSounds() override { return m_classSounds.get(); }
    std::vector<std::uint8_t> SiteFile(std::string_view path) override;

private:
    // Turns one page event into the messages it means at the end of m_pending.
    void Translate(const CWebEvent& event);
    std::uint32_t KeyStateFlags(std::int32_t webFlags) const;
    int CursorFor(CursorHandle cursor);

    std::string m_commandLine;
    std::unique_ptr<CFontEngine> m_fonts;
    std::unique_ptr<CFileSystem> m_files;
    std::unique_ptr<CClassSoundStore> m_classSounds;
    CSize m_client;
    std::vector<std::uint32_t> m_shown;  // the part of the picture last handed to the page
    bool m_open = false;
    CHeldButtons m_buttons;
    CClickCounter m_clicks;
    std::array<double, 6> m_canvasLayout{};  // where the page has the framework lay its canvas out
    std::map<const CCursorImage*, int> m_cursorIds;  // image cursors the page has been given
    int m_shownCursor = -1;
    std::deque<CMessage> m_pending;
    bool m_soundOpened = false;
    std::unique_ptr<CSoundDevice> m_sound;
};

// Tells the page that the program has ended, once the backend is gone, for it to say so.
void TellPageProgramEnded();
