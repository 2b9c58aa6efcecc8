// SPDX-License-Identifier: GPL-3.0-or-later
// The window's accessible items on the desktop's accessibility bus (AT-SPI), through ATK and its
// bridge, for screen readers such as the desktop's own. Only ATK's and GLib's type names appear
// in its .cpp.
//
// Nothing happens without a session bus (DBUS_SESSION_BUS_ADDRESS unset: none is started), and
// the tree is made only while the session's AT-SPI bus says accessibility is on (org.a11y.Status
// IsEnabled or ScreenReaderEnabled, followed as it changes); the bridge is loaded then, with
// dlopen. GLib's main context runs on the loop's thread: around each wait of the loop a small
// poller thread watches GLib's descriptors and wakes the loop with the backend's wake event,
// and what is ready is dispatched back on the loop's thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/accessible_items.h"
#include "framework/messages.h"

class CSdlAccessibility {
public:
    // What the accessibility needs of the backend.
    class CHost {
    public:
        virtual ~CHost() = default;
        // A message for the program: an item's action or focus asked for by a screen reader.
        virtual void PostMessage(const CMessage& message) = 0;
        // Where a part of the client area is on the screen, in screen pixels.
        virtual CRect ScreenRect(const CRect& client) const = 0;
        // Wakes the loop's wait; called from the poller thread.
        virtual void Wake() = 0;
    };

    // Null where there is no session bus to ask.
    static std::unique_ptr<CSdlAccessibility> Start(CHost& host);
    virtual ~CSdlAccessibility() = default;

    // Whether the tree is on the bus now.
    virtual bool Enabled() const = 0;
    virtual void SetItems(const CAccessibleItems& items) = 0;
    // The window's name, UTF-8.
    virtual void SetTitle(std::string_view utf8) = 0;
    // The window became the active one, or stopped being it.
    virtual void SetActive(bool active) = 0;
    // Said by the screen reader (the program's 8-bit text).
    virtual void Announce(std::string_view text) = 0;
    // A message box of its own window, with its text and one button, open until BoxClosed; its
    // button's action (and Enter) close it through the host's wake.
    virtual void BoxOpened(std::string_view caption, std::string_view text) = 0;
    virtual void BoxClosed() = 0;
    // Whether a screen reader pressed the open box's button since it opened.
    virtual bool BoxPressed() const = 0;

    // Around every wait of the loop: hand GLib's descriptors to the poller, then take back
    // what became ready; Dispatch runs whatever GLib has ready now, without waiting.
    virtual void BeforeWait() = 0;
    virtual void AfterWait() = 0;
    virtual void Dispatch() = 0;
};
