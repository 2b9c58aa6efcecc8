// SPDX-License-Identifier: GPL-3.0-or-later
// ATK objects for the application, its window, the program's items and a message box; ATK's
// utility class given the root and the global event listeners the bridge asks for (emission
// hooks); the bridge loaded and started while the AT-SPI bus says accessibility is on; GLib's
// main context run from the loop's waits through a poller thread.
//
// Implemented: roles, names (the program's text in UTF-8), states (enabled, focusable, focused,
// selectable, selected, pressed), screen extents, a click action with the item's keys, focus
// events as the focus moves, children added and removed, announcements (a notification shown),
// the window's activation, a message box as an alert with its text and its OK button.
// Missing: text and table interfaces (the cells are named whole), key event listeners.
#include "backends/sdl/sdl_accessibility.h"

#include <atk/atk.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "framework/program_text.h"

namespace {

// Ids of the objects that are not the program's items (whose ids are below 0xF0000000).
constexpr std::uint32_t APP_ID = 0xF0000000;
constexpr std::uint32_t WINDOW_ID = 0;  // the items' parent 0 is the window
// These ids lie above APP_ID, so the test id < APP_ID tells the program's items and the window (0)
// from the objects made here. Act, Focus and Sync depend on it: an item with id 12 passes, the
// box's button does not.
constexpr std::uint32_t BOX_ID = 0xF0000001, BOX_TEXT_ID = 0xF0000002, BOX_BUTTON_ID = 0xF0000003;
// The window's last notifications, out of its children: a reader reads one's name once it takes
// the event, perhaps after the next is shown, so each text has an object of its own for a while.
constexpr std::uint32_t NOTICE_ID = 0xF0000010, NOTICES = 8;

class CAtkAccessibility;
// ATK's utility functions take no data of their own: the one accessibility of the process.
CAtkAccessibility* g_accessibility = nullptr;

// ---- the GObject type of every object

struct QuorvelAccessible {
    // Must stay the first member: GObject hands out pointers to the instance, and the casts
    // between AtkObject and this struct hold only while both start at the same address.
    AtkObject parent;
    std::uint32_t id;
};
struct QuorvelAccessibleClass {
    AtkObjectClass parent;
};

// Declared ahead because CAtkAccessibility::Node makes objects of this type, while its definition
// needs the functions that call back into CAtkAccessibility.
GType QuorvelAccessibleType();
// Takes an AtkObject, AtkComponent or AtkAction pointer alike, since GObject interface pointers
// are pointers to the instance itself.
std::uint32_t IdOf(gpointer object) {
    return reinterpret_cast<QuorvelAccessible*>(object)->id;
}

// ---- GLib's main context, watched by a poller thread while the loop waits

class CGlibPoller {
public:
    // Without a pipe both ends stay -1, Begin then does nothing and the thread sleeps until the
    // destructor, so GLib's sources are served by Dispatch alone.
    explicit CGlibPoller(CSdlAccessibility::CHost& host) : m_host(host) {
        // Drained without waiting once the poll is over.
        if (pipe2(m_cancel, O_NONBLOCK | O_CLOEXEC) != 0)
            m_cancel[0] = m_cancel[1] = -1;
        m_thread = std::thread([this] { Run(); });
    }
    ~CGlibPoller() {
        {
            // Set under the mutex, or the thread could test its condition, miss the notification
            // and then sleep for good, hanging the join below.
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        // The notification reaches the thread only in its condition wait; the byte in the pipe
        // ends a poll that is under way.
        Cancel();
        m_thread.join();
        for (const int fd : m_cancel)
            if (fd >= 0)
                close(fd);
    }
    CGlibPoller(const CGlibPoller&) = delete;
    CGlibPoller& operator=(const CGlibPoller&) = delete;

    // Prepares the context and lets the thread poll its descriptors.
    void Begin() {
        // Begin and End are a pair on the loop's thread. Begin does GLib's acquire, prepare and
        // query steps, the thread polls, and End does check, dispatch and release. When the
        // context can't be acquired m_begun stays false, and End returns at once.
        GMainContext* context = g_main_context_default();
        if (m_cancel[0] < 0 || !g_main_context_acquire(context))
            return;
        g_main_context_prepare(context, &m_priority);
        gint timeout = -1;
        std::vector<GPollFD> fds(8);
        gint n = 0;
        // The query returns how many descriptors there are, which may be more than fit. With 11 of
        // them the first pass returns 11 > 8, the vector grows to 11 and the query is repeated.
        // The final resize cuts unused entries, so 3 descriptors leave a vector of 3.
        while ((n = g_main_context_query(context, m_priority, &timeout, fds.data(),
                                         static_cast<gint>(fds.size()))) >
               static_cast<gint>(fds.size()))
            fds.resize(static_cast<std::size_t>(n));
        fds.resize(static_cast<std::size_t>(n));
        {
            // Handed over in one locked step: m_done goes false together with m_polling going
            // true, so End waits for this poll and not for the result of the one before.
            std::lock_guard lock(m_mutex);
            m_fds = std::move(fds);
            m_timeout = timeout;
            m_polling = true;
            m_done = false;
        }
        m_changed.notify_all();
        m_begun = true;
    }

    // Stops the thread's poll and dispatches what became ready.
    void End() {
        // Clearing the flag here makes a second End, or one after a Begin that gave up, harmless
        // to the context's ownership count.
        if (!std::exchange(m_begun, false))
            return;
        // The poll may have no timeout, so it has to be ended before m_done is waited for. If it
        // has already ended, the byte just stays in the pipe until it is drained below.
        Cancel();
        std::vector<GPollFD> fds;
        {
            std::unique_lock lock(m_mutex);
            // Past this wait the thread no longer touches m_fds, whose revents are filled in, and
            // they can be moved out for the check.
            m_changed.wait(lock, [this] { return m_done; });
            fds = std::move(m_fds);
        }
        char drained[16];
        // Drained only after m_done: taken earlier, the byte could be gone before the poll saw it.
        // Left in the pipe, it would end the next poll at once. The pipe is non-blocking, so read
        // returns -1 when it is empty and the loop ends.
        while (read(m_cancel[0], drained, sizeof drained) > 0) {
        }
        GMainContext* context = g_main_context_default();
        // The check must get the same priority and descriptors as the query in Begin. Callbacks
        // such as StatusChanged and StatusRead run from the dispatch, thus on the loop's thread
        // and not on the poller's.
        if (g_main_context_check(context, m_priority, fds.data(), static_cast<gint>(fds.size())))
            g_main_context_dispatch(context);
        g_main_context_release(context);
    }

private:
    void Cancel() {
        if (m_cancel[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = write(m_cancel[1], &byte, 1);
        }
    }

    // The thread's loop: sleep until Begin posts a poll, do it unlocked, write the results back
    // and report it done. The mutex is held everywhere but in the two waits.
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Both threads wait on this one condition variable, so the thread is also woken by
            // notifications not meant for it; the predicate sends it back to sleep.
            m_changed.wait(lock, [this] { return m_quit || m_polling; });
            if (m_quit)
                return;
            std::vector<pollfd> fds;
            for (const GPollFD& f : m_fds)
                fds.push_back({f.fd, static_cast<short>(f.events), 0});
            // The pipe goes last, so fds[i] matches m_fds[i] for GLib's own descriptors and
            // fds.back() is the pipe.
            fds.push_back({m_cancel[0], POLLIN, 0});
            const int timeout = m_timeout;
            // Unlocked for the poll's length, so that End and the destructor can take the mutex
            // and cancel. m_fds keeps its contents meanwhile, because End moves it out only after
            // m_done.
            lock.unlock();
            const int ready = poll(fds.data(), fds.size(), timeout);
            lock.lock();
            // A cancelled poll means the loop is already awake and in End, or the poller is being
            // destroyed; waking the host would then cost a needless turn of the loop.
            const bool cancelled = (fds.back().revents & POLLIN) != 0;
            for (std::size_t i = 0; i < m_fds.size(); ++i)
                m_fds[i].revents = static_cast<gushort>(fds[i].revents);
            m_polling = false;
            m_done = true;
            m_changed.notify_all();
            // GLib has something (or a timeout of its own has come): the loop wakes for it.
            if (!cancelled && ready >= 0)
                m_host.Wake();
        }
    }

    CSdlAccessibility::CHost& m_host;
    int m_cancel[2] = {-1, -1};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<GPollFD> m_fds;
    gint m_timeout = -1;
    // Used by the loop's thread alone, carried from the prepare in Begin to the check in End, and
    // so not guarded by the mutex.
    gint m_priority = 0;
    bool m_polling = false;
    bool m_done = true;
    bool m_quit = false;
    bool m_begun = false;  // the loop's thread holds the context between Begin and End
    std::thread m_thread;  // last: it starts once the rest is made
};

// ---- the accessibility

struct CNode {
    CAccessibleItem item;
    // One reference owned by the map entry, made in Node and given up in Drop or in the
    // destructor. A screen reader's side may hold others, so the object can outlive its node.
    AtkObject* object = nullptr;
    std::vector<std::uint32_t> children;
};

// The role for items of the program. The window and the message box get theirs set directly, as a
// frame and an alert, whatever role their items carry.
AtkRole RoleFor(const CAccessibleItem& item) {
    switch (item.role) {
        case AccessibleRole::Text:
            return ATK_ROLE_LABEL;
        case AccessibleRole::Grid:
            return ATK_ROLE_TABLE;
        case AccessibleRole::Row:
            return ATK_ROLE_TABLE_ROW;
        case AccessibleRole::GridCell:
            return ATK_ROLE_TABLE_CELL;
        case AccessibleRole::Toolbar:
            return ATK_ROLE_TOOL_BAR;
        case AccessibleRole::Button:
            return (item.state & ACCESSIBLE_TOGGLE) ? ATK_ROLE_TOGGLE_BUTTON : ATK_ROLE_PUSH_BUTTON;
        case AccessibleRole::Dialog:
            return ATK_ROLE_DIALOG;
    }
    // Reached only by a value that none of the cases names.
    return ATK_ROLE_UNKNOWN;
}

// The item's flags and the ATK states they stand for.
struct StateFlag {
    std::uint32_t flag;
    AtkStateType state;
};
// Read both by AddStates, when a state set is asked for, and by Sync, when changes are told, so
// the two agree. ACCESSIBLE_PRESSED stands twice: pressing a button reports both PRESSED and
// CHECKED.
constexpr StateFlag STATE_FLAGS[] = {
    {ACCESSIBLE_FOCUSABLE, ATK_STATE_FOCUSABLE}, {ACCESSIBLE_FOCUSED, ATK_STATE_FOCUSED},
    {ACCESSIBLE_SELECTED, ATK_STATE_SELECTED},   {ACCESSIBLE_PRESSED, ATK_STATE_PRESSED},
    {ACCESSIBLE_PRESSED, ATK_STATE_CHECKED},
};

// Keeps a tree of nodes by id that mirrors the program's last item list, and answers the ATK
// callbacks from it. The program's side pushes items, title, activation and box in; while
// accessibility is off these are only stored, and Enable builds the tree from them. Requests from
// a reader go the other way, as messages posted to the host or as the box's pressed flag.
class CAtkAccessibility final : public CSdlAccessibility {
public:
    // Takes over the caller's reference to the bus and gives it up in the destructor.
    CAtkAccessibility(CHost& host, GDBusConnection* bus) : m_host(host), m_bus(bus) {
        g_accessibility = this;
        m_poller = std::make_unique<CGlibPoller>(host);
        // Subscribed before the name is watched, and so before the first read of the status: a
        // change made between the two is not lost.
        m_statusChanged = g_dbus_connection_signal_subscribe(
            m_bus, "org.a11y.Bus", "org.freedesktop.DBus.Properties", "PropertiesChanged",
            "/org/a11y/bus", "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, &StatusChanged, this,
            nullptr);
        // Not started for us: a session without the AT-SPI bus has accessibility off.
        m_watch =
            g_bus_watch_name_on_connection(m_bus, "org.a11y.Bus", G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &BusAppeared, &BusVanished, this, nullptr);
    }

    ~CAtkAccessibility() override {
        // First, while the nodes, the bus and g_accessibility still exist, since the bridge's
        // cleanup may call back into the objects.
        Disable();
        g_bus_unwatch_name(m_watch);
        g_dbus_connection_signal_unsubscribe(m_bus, m_statusChanged);
        m_poller.reset();
        for (auto& [id, node] : m_nodes)
            g_object_unref(node.object);
        g_object_unref(m_bus);
        // Objects still held elsewhere live on; from here their callbacks find null and answer
        // with no children, no actions and index -1.
        g_accessibility = nullptr;
    }

    bool Enabled() const override { return m_enabled; }

    void SetItems(const CAccessibleItems& items) override {
        // Kept even while accessibility is off, so that Enable can build the whole tree from the
        // latest list without asking the program again.
        m_items = items;
        if (m_enabled)
            Sync();
    }

    void SetTitle(std::string_view utf8) override {
        m_title = utf8;
        if (m_enabled)
            atk_object_set_name(Node(WINDOW_ID).object, m_title.c_str());
    }

    void SetActive(bool active) override {
        // Stored before the early return: Enable calls SetActive(true) later for a window that
        // became active while nobody listened.
        m_active = active;
        if (!m_enabled)
            return;
        AtkObject* window = Node(WINDOW_ID).object;
        atk_object_notify_state_change(window, ATK_STATE_ACTIVE, active);
        g_signal_emit_by_name(window, active ? "activate" : "deactivate");
    }

    // A notification named with the text and shown, where ATK's announcement signal would do:
    // screen readers older than that signal speak notifications too, and one event is spoken
    // once by every reader.
    void Announce(std::string_view text) override {
        // Unlike items, title and box, an announcement is not kept for later: with accessibility
        // off it is dropped.
        if (!m_enabled)
            return;
        // The slots are used in turn: the first text gets NOTICE_ID + 0, the eighth + 7, and the
        // ninth + 0 again (8 % 8). The counter's wrap at 2^32 keeps the turn, as that is a
        // multiple of 8.
        const std::uint32_t id = NOTICE_ID + m_notices++ % NOTICES;
        // The slot's old object is let go, not renamed, so a reader still holding it keeps the old
        // text; Node then makes a new one. The notice has the window as parent but is not in its
        // children, so its index in the parent is -1.
        Drop(id);
        AtkObject* notice = Node(id).object;
        atk_object_set_parent(notice, Node(WINDOW_ID).object);
        atk_object_set_role(notice, ATK_ROLE_NOTIFICATION);
        atk_object_set_name(notice, ProgramTextToUtf8(text).c_str());
        // Sent last, so that the parent, role and name are in place when a reader reacts to the
        // event.
        atk_object_notify_state_change(notice, ATK_STATE_SHOWING, TRUE);
    }

    void BoxOpened(std::string_view caption, std::string_view text) override {
        m_box = {std::string(caption), std::string(text)};
        // Reset for each box, or the press that closed the last one would close this one at once.
        m_boxPressed = false;
        if (m_enabled)
            ShowBox();
    }

    void BoxClosed() override {
        // A box opened while accessibility was off has no node, and Node would make one just to
        // close it; hence the count first.
        if (m_enabled && m_nodes.count(BOX_ID)) {
            AtkObject* box = Node(BOX_ID).object;
            g_signal_emit_by_name(box, "deactivate");
            g_signal_emit_by_name(box, "destroy");
            // The signals come before the objects are dropped: the removal (index 1, after the
            // window) passes the box's object along.
            SetChildren(APP_ID, {WINDOW_ID});
            for (const std::uint32_t id : {BOX_BUTTON_ID, BOX_TEXT_ID, BOX_ID})
                Drop(id);
        }
        m_box.reset();
    }

    bool BoxPressed() const override { return m_boxPressed; }

    // Calls BeforeWait and AfterWait must bracket each wait of the loop: in between, this thread
    // holds GLib's context and the poller thread may be polling its descriptors.
    void BeforeWait() override { m_poller->Begin(); }
    void AfterWait() override {
        m_poller->End();
        Dispatch();
    }
    void Dispatch() override {
        // Runs whatever is ready without blocking and stops when an iteration dispatches nothing.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    // ---- for the ATK objects

    AtkObject* Root() { return m_enabled ? Node(APP_ID).object : nullptr; }

    // Looks up with find, as the other queries do: an object that outlived its node gets a plain
    // answer, and asking doesn't add a node.
    gint ChildCount(std::uint32_t id) {
        const auto it = m_nodes.find(id);
        return it == m_nodes.end() ? 0 : static_cast<gint>(it->second.children.size());
    }

    // The pointer is borrowed from the node; RefChild adds the reference that ATK's caller will
    // own.
    AtkObject* Child(std::uint32_t id, gint index) {
        const auto it = m_nodes.find(id);
        if (it == m_nodes.end() || index < 0 ||
            static_cast<std::size_t>(index) >= it->second.children.size())
            return nullptr;
        return m_nodes[it->second.children[static_cast<std::size_t>(index)]].object;
    }

    // Nodes don't store their place, so each child list is searched. The application and the
    // notices are in no list and get -1.
    gint IndexInParent(std::uint32_t id) {
        for (const auto& [parentId, node] : m_nodes) {
            const auto at = std::find(node.children.begin(), node.children.end(), id);
            if (at != node.children.end())
                return static_cast<gint>(at - node.children.begin());
        }
        return -1;
    }

    void AddStates(std::uint32_t id, AtkStateSet* set) {
        const auto it = m_nodes.find(id);
        // The application object gets no states, nor does an object whose node has been dropped.
        if (id == APP_ID || it == m_nodes.end())
            return;
        const CAccessibleItem& item = it->second.item;
        const bool enabled = !(item.state & ACCESSIBLE_DISABLED);
        for (const AtkStateType s : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
            atk_state_set_add_state(set, s);
        if (enabled) {
            atk_state_set_add_state(set, ATK_STATE_ENABLED);
            atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
        }
        // Activation belongs to the window and not to its item, so it comes from m_active.
        if (id == WINDOW_ID && m_active)
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        if (item.role == AccessibleRole::GridCell)
            atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
        if (item.state & ACCESSIBLE_TOGGLE)
            atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
        for (const StateFlag& f : STATE_FLAGS)
            if (item.state & f.flag)
                atk_state_set_add_state(set, f.state);
    }

    void Extents(std::uint32_t id, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coords) {
        const auto it = m_nodes.find(id);
        CRect r;
        if (it != m_nodes.end() && !it->second.item.bounds.IsRectEmpty())
            r = m_host.ScreenRect(it->second.item.bounds);
        // From screen to window coordinates by taking off the window's own screen origin: an item
        // at screen left 130 in a window at 100 gets x = 30. The size is unchanged.
        if (coords == ATK_XY_WINDOW && !r.IsRectEmpty()) {
            const CRect window = m_host.ScreenRect(Node(WINDOW_ID).item.bounds);
            r = r.Offset(-window.left, -window.top);
        }
        *x = r.left, *y = r.top, *width = r.Width(), *height = r.Height();
    }

    bool HasAction(std::uint32_t id) {
        const auto it = m_nodes.find(id);
        return it != m_nodes.end() && it->second.item.action != AccessibleAction::None;
    }
    // Returns a reference, so the answer for an unknown id has to be a string that outlives the
    // call.
    const std::string& Shortcut(std::uint32_t id) {
        static const std::string none;
        const auto it = m_nodes.find(id);
        return it == m_nodes.end() ? none : it->second.item.shortcut;
    }

    void Act(std::uint32_t id) {
        // The box's button is no item of the program, so its press is not posted as a message: it
        // sets the flag that BoxPressed returns and wakes the host to look at it.
        if (id == BOX_BUTTON_ID) {
            m_boxPressed = true;
            m_host.Wake();
        } else if (id < APP_ID) {
            // Posted, not carried out here: this runs inside a callback from GLib, and the program
            // acts on it when it takes the message.
            m_host.PostMessage({.message = WM_ACCESSIBLE_ACTION, .key = id});
        }
    }
    void Focus(std::uint32_t id) {
        if (id != WINDOW_ID && id < APP_ID)
            m_host.PostMessage({.message = WM_ACCESSIBLE_FOCUS, .key = id});
    }

private:
    // Finds the node or makes it with its object. The reference stays valid while other nodes are
    // added, because std::map doesn't move its entries; only dropping this id ends it. Callers
    // such as Describe and SetChildren hold one across further Node calls.
    CNode& Node(std::uint32_t id) {
        CNode& node = m_nodes[id];
        if (!node.object) {
            node.object = ATK_OBJECT(g_object_new(QuorvelAccessibleType(), nullptr));
            reinterpret_cast<QuorvelAccessible*>(node.object)->id = id;
        }
        return node;
    }

    void Drop(std::uint32_t id) {
        const auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return;
        // Gives up the map's own reference. An object held elsewhere survives with its id, for
        // which the queries then find no node.
        g_object_unref(it->second.object);
        m_nodes.erase(it);
    }

    // The parent's children become these, with the signals for those added and removed.
    void SetChildren(std::uint32_t parentId, std::vector<std::uint32_t> children) {
        CNode& parent = Node(parentId);
        // The new list is in place before any signal goes out, so a listener that asks for the
        // children at once sees the new ones.
        const std::vector<std::uint32_t> before = std::exchange(parent.children, children);
        // From the end, so each index still fits the list as it shrinks: going from {5, 6, 7} to
        // {6} reports 7 at index 2, then 5 at index 0. Additions below run forward with their
        // index in the new list.
        for (std::size_t i = before.size(); i-- > 0;)
            if (std::find(children.begin(), children.end(), before[i]) == children.end() &&
                m_nodes.count(before[i]))
                g_signal_emit_by_name(parent.object, "children-changed::remove",
                                      static_cast<guint>(i), m_nodes[before[i]].object);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (std::find(before.begin(), before.end(), children[i]) == before.end())
                g_signal_emit_by_name(parent.object, "children-changed::add", static_cast<guint>(i),
                                      Node(children[i]).object);
    }

    void Describe(std::uint32_t id, const CAccessibleItem& item, std::uint32_t parentId) {
        CNode& node = Node(id);
        // Worked out before the parent is set below, since a missing parent is what marks a new
        // object. Without it, a new item whose name equals the default one would not get its name
        // set.
        const bool fresh = node.item.role != item.role || !atk_object_get_parent(node.object);
        // Each change is told to every screen reader: only what changed is set.
        AtkObject* parent = Node(parentId).object;
        if (atk_object_get_parent(node.object) != parent)
            atk_object_set_parent(node.object, parent);
        if (atk_object_get_role(node.object) != RoleFor(item))
            atk_object_set_role(node.object, RoleFor(item));
        const std::string name = ProgramTextToUtf8(item.name);
        if (fresh || node.item.name != item.name)
            atk_object_set_name(node.object, name.c_str());
        // Last, as the comparison above needs the old item. From here on AddStates and Extents
        // answer with the new one.
        node.item = item;
    }

    // Brings the tree in line with m_items in a fixed order: remember old states, describe the
    // items, set the child lists, drop the items that are gone, then tell the state changes. Each
    // step needs the ones before it.
    void Sync() {
        std::map<std::uint32_t, const CAccessibleItem*> now;
        for (const CAccessibleItem& item : m_items)
            now[item.id] = &item;
        // States as they were, to tell what changed.
        std::map<std::uint32_t, std::uint32_t> states;
        // Copied now, because Describe overwrites each node's item with its new state.
        for (const auto& [id, node] : m_nodes)
            states[id] = node.item.state;

        CNode& window = Node(WINDOW_ID);
        window.item.bounds = m_windowBounds;
        std::map<std::uint32_t, std::vector<std::uint32_t>> children;
        // An empty entry for the window, and one for each item below, so that a parent which lost
        // its last child still goes through SetChildren and reports the removal.
        children[WINDOW_ID];
        for (const CAccessibleItem& item : m_items) {
            // An item whose parent is not in the list hangs on the window; that covers parent 0 as
            // well as an unknown id.
            const std::uint32_t parent = now.count(item.parent) ? item.parent : WINDOW_ID;
            Describe(item.id, item, parent);
            children[parent].push_back(item.id);
            children[item.id];
        }
        // After all items are described, so every listed child has a node with its parent, role
        // and name before it is announced.
        for (auto& [parent, list] : children)
            SetChildren(parent, std::move(list));
        // Collected first, because Drop erases from the map being walked. It comes after
        // SetChildren, which still needs the objects for the removal signals.
        std::vector<std::uint32_t> gone;
        for (const auto& [id, node] : m_nodes)
            if (id != WINDOW_ID && id < APP_ID && !now.count(id))
                gone.push_back(id);
        for (const std::uint32_t id : gone)
            Drop(id);

        // What was lost first, then what was gained: the focus leaves before it arrives.
        for (const bool gained : {false, true}) {
            for (const CAccessibleItem& item : m_items) {
                const auto was = states.find(item.id);
                // A new item counts as having had no flags, so each flag it starts with is told as
                // gained, focus included.
                const std::uint32_t before = was == states.end() ? 0 : was->second;
                for (const StateFlag& f : STATE_FLAGS) {
                    const bool on = (item.state & f.flag) != 0;
                    // Each pass takes the changes in one direction. When focus moves from item 3
                    // to item 4, the first pass tells that 3 lost it and the second that 4 gained
                    // it, wherever they stand in the list.
                    if (on == gained && on != ((before & f.flag) != 0))
                        atk_object_notify_state_change(m_nodes[item.id].object, f.state, on);
                }
            }
        }
    }

    void ShowBox() {
        // Needs m_box to hold a value; BoxOpened sets it before the call and Enable tests it.
        CNode& box = Node(BOX_ID);
        box.item = {.id = BOX_ID, .role = AccessibleRole::Dialog};
        atk_object_set_parent(box.object, Node(APP_ID).object);
        atk_object_set_role(box.object, ATK_ROLE_ALERT);
        atk_object_set_name(box.object, ProgramTextToUtf8(m_box->caption).c_str());
        Describe(BOX_TEXT_ID, {.id = BOX_TEXT_ID, .name = m_box->text}, BOX_ID);
        Describe(BOX_BUTTON_ID,
                 {.id = BOX_BUTTON_ID,
                  .role = AccessibleRole::Button,
                  .name = "OK",
                  .state = ACCESSIBLE_FOCUSABLE | ACCESSIBLE_FOCUSED,
                  .action = AccessibleAction::Click},
                 BOX_ID);
        // The box gets its children before the application gets the box, so it is complete when it
        // is announced.
        SetChildren(BOX_ID, {BOX_TEXT_ID, BOX_BUTTON_ID});
        SetChildren(APP_ID, {WINDOW_ID, BOX_ID});
        g_signal_emit_by_name(box.object, "create");
        g_signal_emit_by_name(box.object, "activate");
        // Last, once the box is in the tree and active, so the focus event names an object that
        // can be reached from the root.
        atk_object_notify_state_change(Node(BOX_BUTTON_ID).object, ATK_STATE_FOCUSED, TRUE);
    }

    void Enable() {
        if (m_enabled)
            return;
        // Loaded when accessibility is first turned on, and the handle is reused when it is turned
        // off and on again. Without the library or its entry point m_enabled stays false, the
        // program runs on without a bridge, and the next status report tries again.
        if (!m_bridge)
            m_bridge = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        using Init = int (*)(int*, char***);
        const auto init =
            m_bridge ? reinterpret_cast<Init>(dlsym(m_bridge, "atk_bridge_adaptor_init")) : nullptr;
        if (!init)
            return;
        // Set before the bridge starts because Root gives nothing while it is false. The tree is
        // likewise built first, so that the bridge finds it whole.
        m_enabled = true;
        CNode& app = Node(APP_ID);
        app.item = {.id = APP_ID, .name = "Quorvel"};
        atk_object_set_role(app.object, ATK_ROLE_APPLICATION);
        atk_object_set_name(app.object, "Quorvel");
        CNode& window = Node(WINDOW_ID);
        window.item.role = AccessibleRole::Dialog;
        atk_object_set_parent(window.object, app.object);
        atk_object_set_role(window.object, ATK_ROLE_FRAME);
        atk_object_set_name(window.object, m_title.c_str());
        // Written directly, without signals: the bridge isn't running yet and reads the list when
        // asked.
        app.children = {WINDOW_ID};
        Sync();
        init(nullptr, nullptr);
        // A box opened, or a window activated, while accessibility was off is told now that the
        // bridge can pass the events on.
        if (m_box)
            ShowBox();
        if (m_active)
            SetActive(true);
    }

    void Disable() {
        // Does nothing when already off. The nodes and the bridge's handle are kept for the next
        // Enable, whose Sync brings the nodes up to date.
        if (!std::exchange(m_enabled, false))
            return;
        using Cleanup = void (*)();
        if (const auto cleanup =
                reinterpret_cast<Cleanup>(dlsym(m_bridge, "atk_bridge_adaptor_cleanup")))
            cleanup();
    }

    // org.a11y.Status as read or changed: on when either says so.
    void TakeStatus(GVariant* properties) {
        gboolean value = FALSE;
        for (const char* name : {"IsEnabled", "ScreenReaderEnabled"}) {
            // A change message may carry just one of the two properties, so m_status keeps the
            // other's last value. With the screen reader on, a message that only sets IsEnabled to
            // false leaves accessibility on.
            if (g_variant_lookup(properties, name, "b", &value))
                m_status[name] = value != FALSE;
        }
        const bool on = m_status["IsEnabled"] || m_status["ScreenReaderEnabled"];
        if (on)
            Enable();
        else
            Disable();
    }

    static void StatusChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar*, GVariant* parameters, gpointer self) {
        GVariant* changed = nullptr;
        // The arguments are the interface's name, the changed properties and the names of
        // invalidated ones; the null pointers skip the first and last. The @ format gives a
        // reference of our own, hence the unref after use.
        g_variant_get(parameters, "(s@a{sv}as)", nullptr, &changed, nullptr);
        static_cast<CAtkAccessibility*>(self)->TakeStatus(changed);
        g_variant_unref(changed);
    }

    static void BusAppeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer self) {
        // Asynchronous, so the loop isn't held up by a slow bus; the answer comes to StatusRead
        // when the context is dispatched. As with the watch, the call does not start the service.
        g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus",
                               "org.freedesktop.DBus.Properties", "GetAll",
                               g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &StatusRead, self);
    }

    static void StatusRead(GObject* bus, GAsyncResult* result, gpointer self) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        // On an error the status stays as it was; a later change signal can still turn
        // accessibility on.
        if (!reply)
            return;
        // The reply is a tuple with the property dictionary as its one member. Taking the member
        // out adds a reference, so both are released.
        GVariant* properties = g_variant_get_child_value(reply, 0);
        static_cast<CAtkAccessibility*>(self)->TakeStatus(properties);
        g_variant_unref(properties);
        g_variant_unref(reply);
    }

    static void BusVanished(GDBusConnection*, const gchar*, gpointer self) {
        auto* a = static_cast<CAtkAccessibility*>(self);
        // Forgotten so that old values can't keep accessibility on when the name comes back;
        // BusAppeared then reads them anew. GLib also calls this at the start when the name has no
        // owner, and Disable then does nothing.
        a->m_status.clear();
        a->Disable();
    }

    struct CBox {
        std::string caption, text;
    };

    CHost& m_host;
    GDBusConnection* m_bus;
    std::unique_ptr<CGlibPoller> m_poller;
    guint m_statusChanged = 0;
    guint m_watch = 0;
    void* m_bridge = nullptr;  // kept loaded: the bridge is not made to be unloaded
    bool m_enabled = false;
    bool m_active = false;
    std::map<std::string, bool> m_status;
    CAccessibleItems m_items;
    std::map<std::uint32_t, CNode> m_nodes;
    std::string m_title;
    CRect m_windowBounds{0, 0, 800, 601};
    std::optional<CBox> m_box;
    bool m_boxPressed = false;
    std::uint32_t m_notices = 0;
};

// ---- the type's functions

gint GetNChildren(AtkObject* object) {
    return g_accessibility ? g_accessibility->ChildCount(IdOf(object)) : 0;
}

AtkObject* RefChild(AtkObject* object, gint index) {
    AtkObject* child = g_accessibility ? g_accessibility->Child(IdOf(object), index) : nullptr;
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint GetIndexInParent(AtkObject* object) {
    return g_accessibility ? g_accessibility->IndexInParent(IdOf(object)) : -1;
}

// The caller owns the new set. Without the accessibility it is returned empty, not null.
AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    if (g_accessibility)
        g_accessibility->AddStates(IdOf(object), set);
    return set;
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    if (g_accessibility)
        g_accessibility->Extents(IdOf(component), x, y, width, height, coords);
}

gboolean GrabFocus(AtkComponent* component) {
    if (g_accessibility)
        g_accessibility->Focus(IdOf(component));
    return TRUE;
}

gint GetNActions(AtkAction* action) {
    return g_accessibility && g_accessibility->HasAction(IdOf(action)) ? 1 : 0;
}

// Each object has at most one action, at index 0, and GetNActions counts it by the same HasAction
// test.
gboolean DoAction(AtkAction* action, gint index) {
    if (index != 0 || !g_accessibility || !g_accessibility->HasAction(IdOf(action)))
        return FALSE;
    g_accessibility->Act(IdOf(action));
    return TRUE;
}

const gchar* GetActionName(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}

// The item's keys as toolkits give them ("<Alt>a").
const gchar* GetKeybinding(AtkAction* action, gint index) {
    if (index != 0 || !g_accessibility)
        return nullptr;
    const std::string& keys = g_accessibility->Shortcut(IdOf(action));
    // The caller gets a borrowed pointer, so the text must outlive the call; it holds until the
    // next call on the same thread.
    thread_local std::string binding;
    binding.clear();
    // Takes just Alt with one character: "Alt+A" has 5, and 'A' | 0x20 is 'a', giving "<Alt>a".
    // "Alt+F4" has 6 and gives null, as does an item without keys.
    if (keys.rfind("Alt+", 0) == 0 && keys.size() == 5)
        binding = std::string("<Alt>") + static_cast<char>(keys[4] | 0x20);
    return binding.empty() ? nullptr : binding.c_str();
}

// Replaces two entries of the interface; the others stay as ATK set them.
void InitComponent(gpointer interface, gpointer) {
    auto* c = static_cast<AtkComponentIface*>(interface);
    c->get_extents = GetExtents;
    c->grab_focus = GrabFocus;
}

void InitAction(gpointer interface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(interface);
    a->get_n_actions = GetNActions;
    a->do_action = DoAction;
    a->get_name = GetActionName;
    a->get_keybinding = GetKeybinding;
}

// GObject runs this once, when the class is first made: by the first object or by a listener for
// window events, whichever comes first. The signals must exist before either emits them or hooks
// onto them.
void InitClass(gpointer klass, gpointer) {
    auto* c = static_cast<AtkObjectClass*>(klass);
    c->get_n_children = GetNChildren;
    c->ref_child = RefChild;
    c->get_index_in_parent = GetIndexInParent;
    c->ref_state_set = RefStateSet;
    // The window events the bridge listens for ("window:activate"), emitted by a window.
    for (const char* name : {"create", "destroy", "activate", "deactivate"})
        g_signal_new(name, G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                     nullptr, G_TYPE_NONE, 0);
}

// Registers the type on the first call and returns the same one afterwards. The interfaces are
// added right away, before any object of the type exists.
GType QuorvelAccessibleType() {
    static GType type = 0;
    if (type == 0) {
        // There is no instance initializer, so a new object's id is 0 until Node writes the real
        // one.
        const GTypeInfo info = {
            sizeof(QuorvelAccessibleClass), nullptr, nullptr, InitClass, nullptr, nullptr,
            sizeof(QuorvelAccessible),      0,       nullptr, nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "QuorvelAccessible", &info, GTypeFlags{});
        const GInterfaceInfo component = {InitComponent, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
        const GInterfaceInfo action = {InitAction, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    }
    return type;
}

// ---- ATK's utility functions: the root, the toolkit, and global event listeners as emission
// hooks (what a toolkit's own utility class does)

struct Hook {
    guint signal;
    gulong hook;
};
std::map<guint, Hook>& Hooks() {
    static std::map<guint, Hook> hooks;
    return hooks;
}

// Understands two forms. "window:activate" means that signal on our own type.
// "Gtk:AtkObject:state-change:focused" names a type, a signal and an optional detail, its first
// part being ignored. Returns an id for RemoveGlobalEventListener, or 0 when the type or the
// signal isn't known.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 4);
    const guint count = g_strv_length(parts);
    GType type = 0;
    const gchar* signal = nullptr;
    const gchar* detail = nullptr;
    if (count >= 2 && g_strcmp0(parts[0], "window") == 0) {
        type = QuorvelAccessibleType();
        signal = parts[1];
    } else if (count >= 3) {
        type = g_type_from_name(parts[1]);
        signal = parts[2];
        detail = count >= 4 ? parts[3] : nullptr;
    }
    guint id = 0;
    if (type != 0) {
        // A signal is found on a type whose class (or an interface's defaults) is made.
        gpointer klass =
            G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : g_type_class_ref(type);
        guint signalId = 0;
        GQuark detailQuark = 0;
        if (g_signal_parse_name(signal, type, &signalId, &detailQuark, FALSE)) {
            if (detail)
                detailQuark = g_quark_from_string(detail);
            const gulong hook =
                g_signal_add_emission_hook(signalId, detailQuark, listener, nullptr, nullptr);
            // Starts past the number of hooks and steps over ids in use: with 1, 2 and 3 given and
            // 1 removed, the size is 2, so 3 is tried, found taken, and 4 is used. Counting from 1
            // keeps 0 for failure.
            id = static_cast<guint>(Hooks().size()) + 1;
            while (Hooks().count(id))
                ++id;
            Hooks()[id] = {signalId, hook};
        }
        (void)klass;  // kept: the hook needs the signal for the process's life
    }
    g_strfreev(parts);
    return id;
}

void RemoveGlobalEventListener(guint id) {
    const auto it = Hooks().find(id);
    // An id that was not given out, or was already removed, is ignored.
    if (it == Hooks().end())
        return;
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    Hooks().erase(it);
}

AtkObject* GetRoot() {
    return g_accessibility ? g_accessibility->Root() : nullptr;
}

const gchar* ToolkitName() {
    return "Quorvel";
}
const gchar* ToolkitVersion() {
    return "1.0";
}

void OverrideUtil() {
    // The functions are replaced in ATK's class itself, so they serve the whole process; the class
    // reference is kept, which keeps the class and these entries alive.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = AddGlobalEventListener;
    util->remove_global_event_listener = RemoveGlobalEventListener;
    util->get_root = GetRoot;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
}

}  // namespace

std::unique_ptr<CSdlAccessibility> CSdlAccessibility::Start(CHost& host) {
    // Only a session bus that is there: GLib would start one for a session without it.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return nullptr;
    // The reference returned here passes to CAtkAccessibility, which releases it in its
    // destructor.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return nullptr;
    // Before the object exists, so that ATK's root and listener functions are ours by the time a
    // status report can start the bridge.
    OverrideUtil();
    return std::make_unique<CAtkAccessibility>(host, bus);
}
