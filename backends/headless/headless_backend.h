// SPDX-License-Identifier: GPL-3.0-or-later
// The test backend: an in-memory screen, input injected by the test, message boxes recorded
// and answered at once, a deterministic font, and failures the tests switch on.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/backend.h"
#include "program/program_host.h"

// A monospaced stand-in font: every character is a filled box in a cell of fixed width, so
// that tests know every text's extent and pixels.
class CBoxFontEngine final : public CFontEngine {
public:
    std::unique_ptr<CFontFace> CreateFace(const CFontSpec& spec) override;
    // The cell of a font of the given height: width of one character, and cell height.
    static CSize CellFor(std::int32_t height);
};

struct CRecordedMessageBox {
    std::string text;
    std::string caption;
    std::uint32_t type = 0;
    bool ownedByMainWindow = false;
};

// The program's host too, so that a test sets up the launcher's message and the class's sounds
// on the one object.
class CHeadlessBackend final : public CBackend, public CProgramHost {
public:
    explicit CHeadlessBackend(std::string commandLine = "quorvel");

    std::string CommandLine() const override { return m_commandLine; }
    CFontEngine& Fonts() override { return m_fonts; }
    CFileSystem& Files() override { return *m_files; }
    CSoundDevice* SoundDevice() override { return m_sound.get(); }
    bool OpenWindow(CSize client) override;
    void CloseWindow() override { m_windowOpen = false; }
    void SetIcon(const CSurface* icon, bool big) override;
    void SetTitle(std::string_view utf8) override { m_title = utf8; }
    CLauncherMessage LauncherMessage() const override { return m_launcherMessage; }
    bool IsIconic() const override { return m_iconic; }
    void SetFullscreen(bool fullscreen) override { m_fullscreen = fullscreen; }
    bool IsFullscreen() const override { return m_fullscreen; }
    bool NextMessage(CMessage& message, bool wait) override;
    void Present(const CSurface& screen, const CRect& changed) override;
    void SetCursor(CursorHandle cursor) override { m_cursor = cursor; }
    double TouchScale() const override { return m_touchScale; }
    int MessageBox(CWnd& owner, std::string_view text, std::string_view caption,
                   std::uint32_t type) override;
    std::string LoginName() const override { return m_loginName; }
    void ShowScoreCode(std::string_view code) override { m_scoreCodes.emplace_back(code); }
    void KeepSessionSetting(std::string_view name, std::string_view value) override {
        m_sessionSettings.push_back(std::string(name) + "=" + std::string(value));
    }
    std::unique_ptr<CCaptureDevice> OpenCapture(std::string& error) override;
    bool ChooseSoundFile() override { return m_picker; }
    bool KeepsAltKey(char key) const override { return key != 0 && key == m_keptAltKey; }
    CClassSoundStore* ClassSounds() override { return m_classSounds; }
    void AnnounceText(std::string_view text) override { m_announcements.emplace_back(text); }
    void RequestFrames(bool on) override { m_framesRequested = on; }
    void SetAccessibleItems(const CAccessibleItems& items) override {
        m_items = items;
        ++m_itemUpdates;
    }

    // ---- for tests
    // The microphone: what it has recorded so far, taken by the program; none (the backend's
    // default refusal) unless a test gives one.
    void SetMicrophone(std::vector<std::uint8_t>* recorded) { m_microphone = recorded; }
    void SetClassSounds(CClassSoundStore* store) { m_classSounds = store; }
    void SetFilePicker(bool picker) { m_picker = picker; }
    // An Alt letter kept from the program's buttons, as a browser keeps Alt+D.
    void KeepAltKey(char key) { m_keptAltKey = key; }
    int CapturesOpen() const { return *m_capturesOpen; }
    void Post(const CMessage& message) { m_queue.push_back(message); }
    // Runs once every message posted before it has been taken, as a user who looks before the
    // next gesture; it may post the next messages.
    void Then(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void SetFiles(CFileSystem& files) { m_files = &files; }
    void SetSoundDevice(std::unique_ptr<CSoundDevice> device) { m_sound = std::move(device); }
    void SetIconic(bool iconic) { m_iconic = iconic; }
    // The picture as a page at that scale shows it to a finger.
    void SetTouchScale(double scale) { m_touchScale = scale; }
    void FailWindow() { m_failWindow = true; }
    void SetLauncherMessage(CLauncherMessage message) { m_launcherMessage = std::move(message); }
    void SetLoginName(std::string name) { m_loginName = std::move(name); }
    // Runs while a message box is open, as the user who reads it before pressing OK.
    void OnMessageBox(std::function<void(const CRecordedMessageBox&)> reader) {
        m_boxReader = std::move(reader);
    }

    bool WindowOpen() const { return m_windowOpen; }
    CursorHandle Cursor() const { return m_cursor; }
    const std::string& Title() const { return m_title; }
    const CSurface* BigIcon() const { return m_bigIcon; }
    const CSurface* SmallIcon() const { return m_smallIcon; }
    const std::vector<CRecordedMessageBox>& MessageBoxes() const { return m_boxes; }
    // Every code the program asked to show, in order.
    const std::vector<std::string>& ScoreCodesShown() const { return m_scoreCodes; }
    // Every setting the program asked to keep for the session, as "name=value", in order.
    const std::vector<std::string>& SessionSettingsKept() const { return m_sessionSettings; }
    // What the window shows: the framebuffer as last presented, with the overlays over it.
    const CSurface& Presented() const { return m_presented; }
    // The accessible items as last handed over, how many times they were, and every
    // announcement in order (the program's 8-bit text).
    const CAccessibleItems& Items() const { return m_items; }
    int ItemUpdates() const { return m_itemUpdates; }
    const std::vector<std::string>& Announcements() const { return m_announcements; }
    void ClearAnnouncements() { m_announcements.clear(); }
    int PresentCount() const { return m_presents; }
    // Whether the program asks for frames now; the test posts WM_FRAME itself.
    bool FramesRequested() const { return m_framesRequested; }

private:
    std::string m_commandLine;
    CBoxFontEngine m_fonts;
    CFileSystem* m_files;
    std::unique_ptr<CSoundDevice> m_sound;
    std::deque<CMessage> m_queue;
    std::deque<std::function<void()>> m_steps;
    bool m_windowOpen = false;
    bool m_failWindow = false;
    bool m_iconic = false;
    bool m_fullscreen = false;
    double m_touchScale = 1;
    CursorHandle m_cursor = nullptr;
    const CSurface* m_bigIcon = nullptr;
    const CSurface* m_smallIcon = nullptr;
    std::string m_title;
    CLauncherMessage m_launcherMessage;
    std::vector<CRecordedMessageBox> m_boxes;
    std::string m_loginName;
    std::vector<std::string> m_scoreCodes;
    std::vector<std::string> m_sessionSettings;
    std::function<void(const CRecordedMessageBox&)> m_boxReader;
    CSurface m_presented;
    int m_presents = 0;
    bool m_framesRequested = false;
    CAccessibleItems m_items;
    int m_itemUpdates = 0;
    std::vector<std::string> m_announcements;
    std::vector<std::uint8_t>* m_microphone = nullptr;
    std::shared_ptr<int> m_capturesOpen = std::make_shared<int>(0);
    CClassSoundStore* m_classSounds = nullptr;
    bool m_picker = false;
    char m_keptAltKey = 0;
};
