// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend's reading of input events, fed straight into SDL's queue on its dummy video
// driver (no display needed), where an order of events a busy machine brings is made at will.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "framework/wnd.h"

namespace {

class SdlInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    // The messages the backend makes of the events queued so far.
    std::vector<CMessage> Taken() {
        std::vector<CMessage> taken;
        CMessage message;
        while (backend.NextMessage(message, false))
            taken.push_back(message);
        return taken;
    }

    CWinApp app{"quorvel-input-test"};  // the window's options are the application's
    char name[8] = "quorvel";
    char* argv[2] = {name, nullptr};
    CSdlBackend backend{1, argv};
};

SDL_Event Key(std::uint32_t type, std::uint32_t window, SDL_Keycode key, std::uint16_t mods) {
    SDL_Event e{};
    e.key.type = type;
    e.key.windowID = window;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mods;
    return e;
}

SDL_Event Button(std::uint32_t type, std::uint32_t window, std::uint8_t button, CPoint at) {
    SDL_Event e{};
    e.button.type = type;
    e.button.windowID = window;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = at.x;
    e.button.y = at.y;
    return e;
}

// Control pressed, a right click, Control let go, all read in one batch: SDL's own modifier
// state is already past the release when the click is taken, the click's is the key events'.
TEST_F(SdlInputTest, AClickCarriesTheModifiersOfTheKeyEventsBeforeIt) {
    ASSERT_TRUE(backend.HasDisplay());
    ASSERT_TRUE(backend.OpenWindow({802, 603}));
    Taken();
    SDL_Window* window = SDL_GetKeyboardFocus();
    const std::uint32_t id = window ? SDL_GetWindowID(window) : 1;
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(id), &w, &h);
    const CPoint at{w / 2, h / 2};
    std::vector<SDL_Event> batch = {
        Key(SDL_KEYDOWN, id, SDLK_LCTRL, KMOD_LCTRL),
        Button(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_RIGHT, at),
        Button(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_RIGHT, at),
        Key(SDL_KEYUP, id, SDLK_LCTRL, KMOD_NONE),
        Key(SDL_KEYDOWN, id, SDLK_LSHIFT, KMOD_LSHIFT),
        Button(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_LEFT, at),
        Key(SDL_KEYUP, id, SDLK_LSHIFT, KMOD_NONE),
        Button(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_LEFT, at),
    };
    for (SDL_Event& e : batch)
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> clicks;
    for (const CMessage& m : Taken())
        if (m.message >= WM_LBUTTONDOWN && m.message <= WM_RBUTTONDBLCLK)
            clicks.emplace_back(m.message, m.keyFlags & (MK_CONTROL | MK_SHIFT));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {WM_RBUTTONDOWN, MK_CONTROL},
        {WM_RBUTTONUP, MK_CONTROL},
        {WM_LBUTTONDOWN, MK_SHIFT},
        {WM_LBUTTONUP, 0}};
    EXPECT_EQ(clicks, expected);
}

}  // namespace
