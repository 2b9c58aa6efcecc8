// SPDX-License-Identifier: GPL-3.0-or-later
// The test backend.
#include "backends/headless/headless_backend.h"

#include "framework/wnd.h"

namespace {

class CBoxFace final : public CFontFace {
public:
    explicit CBoxFace(CSize cell) : m_cell(cell) {}
    CSize Extent(std::string_view text) const override {
        return {m_cell.cx * static_cast<std::int32_t>(text.size()), m_cell.cy};
    }
    // Each character but a blank is a box one pixel inside its cell, in full coverage.
    CTextImage Render(std::string_view text) const override {
        CTextImage image{Extent(text), {}};
        image.coverage.assign(static_cast<std::size_t>(image.size.cx) * image.size.cy, 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ')
                continue;
            const std::int32_t left = static_cast<std::int32_t>(i) * m_cell.cx;
            for (std::int32_t y = 1; y < m_cell.cy - 1; ++y)
                for (std::int32_t x = left + 1; x < left + m_cell.cx - 1; ++x)
                    image.coverage[static_cast<std::size_t>(y) * image.size.cx + x] = 255;
        }
        return image;
    }

private:
    CSize m_cell;
};

}  // namespace

CSize CBoxFontEngine::CellFor(std::int32_t height) {
    // A positive height is the cell height; a negative one the em size, with a cell a fifth
    // taller.
    const std::int32_t cell = height > 0 ? height : height < 0 ? (-height * 6 + 4) / 5 : 16;
    return {(cell + 1) / 2, cell};
}

std::unique_ptr<CFontFace> CBoxFontEngine::CreateFace(const CFontSpec& spec) {
    return std::make_unique<CBoxFace>(CellFor(spec.height));
}

CHeadlessBackend::CHeadlessBackend(std::string commandLine)
    : m_commandLine(std::move(commandLine)), m_files(&PosixFileSystem()) {}

bool CHeadlessBackend::OpenWindow(CSize client) {
    if (m_failWindow)
        return false;
    m_windowOpen = true;
    m_fullscreen = false;
    m_presented = CSurface(client.cx, client.cy);
    return true;
}

void CHeadlessBackend::SetIcon(const CSurface* icon, bool big) {
    (big ? m_bigIcon : m_smallIcon) = icon;
}

bool CHeadlessBackend::NextMessage(CMessage& message, bool) {
    // The test's next step runs when the messages before it are done, and may post more.
    while (m_queue.empty() && !m_steps.empty()) {
        const std::function<void()> step = std::move(m_steps.front());
        m_steps.pop_front();
        step();
    }
    // An empty queue means the test's script has ended: the window system is gone.
    if (m_queue.empty())
        return false;
    message = m_queue.front();
    m_queue.pop_front();
    return true;
}

void CHeadlessBackend::Present(const CSurface& screen, const CRect& changed) {
    for (std::int32_t y = changed.top; y < changed.bottom; ++y)
        for (std::int32_t x = changed.left; x < changed.right; ++x)
            m_presented.Set(x, y, screen.At(x, y));
    ++m_presents;
}

int CHeadlessBackend::MessageBox(CWnd& owner, std::string_view text, std::string_view caption,
                                 std::uint32_t type) {
    CWinApp* app = AfxGetApp();
    m_boxes.push_back(
        {std::string(text), std::string(caption), type, app && app->m_pMainWnd == &owner});
    if (m_boxReader)
        m_boxReader(m_boxes.back());
    return IDOK;
}

namespace {

// Hands over what the test put in the microphone's buffer, counting itself open while it lives.
class CHeadlessCapture final : public CCaptureDevice {
public:
    CHeadlessCapture(std::vector<std::uint8_t>& recorded, std::shared_ptr<int> open)
        : m_recorded(recorded), m_open(std::move(open)) {
        ++*m_open;
    }
    ~CHeadlessCapture() override { --*m_open; }
    void Take(std::vector<std::uint8_t>& into) override {
        into.insert(into.end(), m_recorded.begin(), m_recorded.end());
        m_recorded.clear();
    }

private:
    std::vector<std::uint8_t>& m_recorded;
    std::shared_ptr<int> m_open;
};

}  // namespace

std::unique_ptr<CCaptureDevice> CHeadlessBackend::OpenCapture(std::string& error) {
    if (!m_microphone)
        return CBackend::OpenCapture(error);
    return std::make_unique<CHeadlessCapture>(*m_microphone, m_capturesOpen);
}
