// SPDX-License-Identifier: GPL-3.0-or-later
// A small program on the framework and the real backend, driven by sdl_window_test.py: a dialog
// that paints known shapes and text, and writes every message it gets to the file that
// QUORVEL_PROBE_LOG names, one line each, so that the test can check what the backend delivers.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "framework/wnd.h"
#include "program/program_entry.h"

namespace {

constexpr std::uint16_t IDD_PROBE = 100;
constexpr std::uint16_t IDC_HINT = 1000;
constexpr std::uint16_t IDC_NEXT = 1001;
constexpr ColourValue PROBE_BACKGROUND = RGB(255, 255, 224);

// 457 x 370 dialog units are the 800 x 601 pixels of the program's client area.
constexpr DialogControl PROBE_CONTROLS[] = {
    {IDC_HINT, ControlKind::StaticText, 10, 10, 437, 20, SS_CENTER | WS_VISIBLE,
     "Prova della finestra: \xe8 tutto a posto", 0},
    {IDC_NEXT, ControlKind::PushButton, 0, 0, 10, 10, 0, "&Avanti", 0},
};
constexpr DialogTemplate PROBE_DIALOGS[] = {{IDD_PROBE, 457, 370, "Verdana", 8, PROBE_CONTROLS}};

// Every lookup by name gets an empty span, so the probe carries no resource files: its dialog
// comes from PROBE_DIALOGS and its icon and cursor are drawn by Disc.
std::span<const std::uint8_t> NoFiles(std::string_view) {
    return {};
}

// With QUORVEL_PROBE_LOG unset, or a path that can't be opened, m_file stays null and Line does
// nothing, so the probe still runs, only without a log.
class CLog {
public:
    CLog() {
        const char* path = std::getenv("QUORVEL_PROBE_LOG");
        // Mode "w" empties the log of an earlier run.
        m_file = path ? std::fopen(path, "w") : nullptr;
    }
    ~CLog() {
        if (m_file)
            std::fclose(m_file);
    }
    // A copy would hold the same FILE and close it a second time.
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    void Line(const std::string& line) {
        if (!m_file)
            return;
        std::fputs((line + "\n").c_str(), m_file);
        std::fflush(m_file);  // the test reads while the program runs
    }

private:
    std::FILE* m_file = nullptr;
};

// The log is opened by the first call, not at program start, so the file appears with the first
// line written; it is closed when the statics are destroyed at exit.
CLog& Log() {
    static CLog log;
    return log;
}

// A 32 x 32 image with a round opaque middle and a soft edge: an icon or a cursor.
CSurface Disc(ColourValue colour) {
    CSurface image(32, 32, colour);
    for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) {
            const std::int32_t d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            // Squared distances spare a root: below radius 10 opaque, below 14 half transparent,
            // else clear. On row 16, x = 25 gives 81 and 255, x = 26 gives 100 and 128, x = 30
            // gives 196 and 0.
            image.SetAlpha(x, y, d2 < 100 ? 255 : d2 < 196 ? 128 : 0);
        }
    }
    return image;
}

struct MouseName {
    std::uint32_t message;
    const char* name;
};
constexpr MouseName MOUSE_NAMES[] = {
    {WM_MOUSEMOVE, "MOVE"},     {WM_LBUTTONDOWN, "LDOWN"}, {WM_LBUTTONUP, "LUP"},
    {WM_LBUTTONDBLCLK, "LDBL"}, {WM_RBUTTONDOWN, "RDOWN"}, {WM_RBUTTONUP, "RUP"},
    {WM_RBUTTONDBLCLK, "RDBL"},
};

class CProbeDlg final : public CDialog {
public:
    CProbeDlg() : CDialog(IDD_PROBE, nullptr), m_icon(Disc(RGB(0, 160, 0))) {
        m_cursorImage.image = Disc(RGB(200, 0, 0));
        m_cursorImage.hotSpot = {16, 16};
        // The cursor points into this same dialog, so the dialog has to outlive any use of the
        // cursor, and a copied dialog would still point at the first one's image.
        m_cursor.image = &m_cursorImage;
    }

    bool OnInitDialog() override {
        // The message carries the address of the member, which is why the icon is a field and not
        // a local of this method.
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<std::intptr_t>(&m_icon));
        return true;
    }
    void OnOK() override {
        Log().Line("OK");
        CDialog::OnOK();
    }
    void OnCancel() override {
        Log().Line("CANCEL");
        CDialog::OnCancel();
    }

protected:
    // True ends the handling here, false leaves the message to the framework. Mouse messages are
    // looked up in MOUSE_NAMES first and never reach the switch.
    bool OnWndMsg(const CMessage& m, std::intptr_t&) override {
        for (const MouseName& n : MOUSE_NAMES) {
            if (n.message != m.message)
                continue;
            // Name, x, y and flags in decimal: a move to 720,80 with no flags reads "MOVE 720 80
            // 0".
            Log().Line(std::string(n.name) + " " + std::to_string(m.point.x) + " " +
                       std::to_string(m.point.y) + " " + std::to_string(m.keyFlags));
            if (m.message == WM_MOUSEMOVE)
                Track(m.point);
            return true;
        }
        switch (m.message) {
            case WM_PAINT:
                Paint();
                return true;
            case WM_KEYDOWN:
                Log().Line("KEY " + std::to_string(m.key) + " " + std::to_string(m.keyFlags));
                // The KEY line is out before the box opens; the BOX line follows only once
                // MessageBox returns, with its result.
                if (m.key == 'M')
                    Log().Line("BOX " + std::to_string(MessageBox(
                                            "Il file non si pu\xf2 scrivere: il disco \xe8 pieno "
                                            "oppure protetto. Libera dello spazio e riprova.",
                                            "Avviso di prova")));
                return true;
            case WM_COMMAND:
                if (m.commandId != IDC_NEXT && m.commandId != ID_EDIT_UNDO &&
                    m.commandId != ID_EDIT_REDO)
                    return false;
                Log().Line("CMD " + std::to_string(m.commandId));
                return true;
            default:
                return false;
        }
    }

private:
    // Pen and brush share a colour, so each rectangle is one even block up to its edge.
    void Paint() {
        CPaintDC dc(this);
        CPen red(PS_SOLID, 1, RGB(255, 0, 0));
        CBrush redFill(RGB(255, 0, 0));
        CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
        CBrush blueFill(RGB(0, 0, 255));
        dc.SelectObject(&red);
        dc.SelectObject(&redFill);
        dc.Rectangle({100, 100, 200, 150});
        dc.SelectObject(&blue);
        dc.SelectObject(&blueFill);
        dc.Rectangle({600, 400, 700, 500});
    }

    // Over the right-hand strip the program's own cursor, left of it the west-east arrow.
    void Track(CPoint p) {
        // The wider test must come second: 760 takes the first branch, 720 the second, and at 699
        // no cursor is set here.
        if (p.x >= 750)
            ::SetCursor(&m_cursor);
        else if (p.x >= 700)
            ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    }

    CSurface m_icon;
    CCursorImage m_cursorImage;
    CCursor m_cursor;
};

class CProbeApp final : public CWinApp {
public:
    CProbeApp() : CWinApp("quorvel-probe") {}
    // The whole run happens inside DoModal; false then tells the framework that no main message
    // loop is to follow.
    bool InitInstance() override {
        auto dialog = std::make_unique<CProbeDlg>();
        m_pMainWnd = dialog.get();
        SetDialogBkColor(PROBE_BACKGROUND, RGB(0, 0, 0));
        const std::intptr_t end = dialog->DoModal();
        // The dialog is destroyed on return, so the pointer is cleared first.
        m_pMainWnd = nullptr;
        Log().Line("END " + std::to_string(end));
        return false;
    }
    // Help is only noted here; every command, this one included, still goes on to the base class.
    bool OnCmdMsg(std::uint16_t id) override {
        if (id == ID_HELP)
            Log().Line("HELP");
        return CWinApp::OnCmdMsg(id);
    }
};

CProbeApp theProbe;

}  // namespace

int RunProgram(CBackend& backend, CProgramHost&) {
    static CResourceModule resources({}, PROBE_DIALOGS, NoFiles);
    return AfxWinMain(backend, resources);
}
