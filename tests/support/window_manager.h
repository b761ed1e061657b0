// Real window managers from Debian, each started on a test's own Xvfb server, and what tests need
// to look at windows the way a desktop arranges them.
#ifndef OSTREL_TESTS_WINDOW_MANAGER_H
#define OSTREL_TESTS_WINDOW_MANAGER_H

#include <X11/Xlib.h>

#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x_session.h"

// How a desktop runs on the test's screen: an X window manager on the screen itself, or a Wayland
// compositor in a window of the screen (as on a machine of its own), whose Xwayland the program is
// a client of; the screen then shows what the compositor shows, and takes the user's input.
enum class Runs { onTheScreen, asACompositor };

struct WindowManagerSettings;

// How a test gives a window manager commands of its own: none, or its command-line client.
enum class Commands { none, i3Msg, swayMsg };

// How a person focuses a window by hand where the window manager has no command for it: as a
// pager asks for it, or by clicking on it.
enum class FocusByHand { asAPager, byAClick };

// A compositor's particulars, beyond its command; an X window manager needs none of them.
struct CompositorParticulars {
    // It refuses to run as root and runs as nobody: its HOME and runtime folder are nobody's, and
    // its clients get a runtime folder of their own.
    bool asNobody = false;
    // The Wayland socket it names itself; empty: the first "wayland-N" it makes.
    const char* waylandSocket = "";
    // The phrase of its log right before its Xwayland's display; empty: the display is written
    // into the file "display" of its HOME, by a line of its configuration or program.
    const char* displayPhrase = "";
    // The phrase of its log right before the second display it holds for its own services.
    const char* servicesPhrase = "";
    // The name of the cookie its Xwayland wants, in its runtime folder, begins so (mutter's);
    // XAUTHORITY then names it for its clients.
    const char* cookiePrefix = "";
    // Its clients get its runtime folder, as in a session of its own.
    bool sharesRuntimeFolder = false;
    // Its output takes no size but follows the size of its window on the screen (cage's).
    bool outputFollowsItsWindow = false;
    // It draws the pointer into its picture (where a picture test must not see it).
    bool drawsThePointer = false;
    // A program of the PATH it runs as a copy in its HOME, which carries no file capabilities
    // (KWin's kwin_wayland carries cap_sys_resource, which a process without it cannot exec).
    const char* copiedIntoHome = "";
};

// One window manager: its name for test output, the command that starts it on a private server,
// whether it follows the freedesktop (EWMH) conventions, how many windows it puts between the
// root and a client (1: the client is a child of the root), how it runs, the keys its own
// configuration binds to closing the focused window (none: ""), the file of its HOME it reads
// its configuration from and what the test writes there (none: null), how a test gives it
// commands and focuses a window by hand, whether it has a close command a test can give, lets
// a user switch windows and keeps windows in icons, the window it shows once it has started,
// and its particulars as a compositor.
// In the command, {home} stands for its HOME, {width} and {height} for the picture's size,
// {logicalWidth} and {logicalHeight} for that in the compositor's logical units, {scale} for
// the settings' scale and {display} for the screen's X display; a word "?scaled:W" counts (as W)
// only at a scale other than 1, "?fractional:W" only at one that is no whole number,
// "?xwayland:W" only with Xwayland and "?noXwayland:W" only without.
struct WindowManagerKind {
    const char* name;
    std::vector<std::string> command;
    bool freedesktop;
    int nesting;
    Runs runs;
    const char* closeKeys;
    const char* configurationFile = nullptr;
    std::string (*configuration)(const std::string& home, int width, int height,
                                 const WindowManagerSettings& settings) = nullptr;
    Commands commands = Commands::none;
    FocusByHand focusByHand = FocusByHand::asAPager;
    bool closeCommand = true;
    bool switchesWindows = true;
    bool keepsIcons = true;
    // The title of a window it shows once it has started all it starts beside itself (fvwm3's
    // panel, which a module of its own makes a while after it manages the screen); none: null.
    const char* startedWhenShown = nullptr;
    CompositorParticulars compositor = {};
};

// The window managers the desktop tests run under.
const std::vector<WindowManagerKind>& windowManagerKinds();
// Those, and the compositors that only the Wayland tests run under (phoc), by name.
const WindowManagerKind& windowManagerKind(const std::string& name);

// The width of the screen a desktop of that kind needs to show a picture of the given width: a
// compositor's window leaves room beside it, where the pointer can go to leave the compositor.
int screenWidthFor(const WindowManagerKind& kind, int width);

// The settings a test may ask of a window manager, beyond how Debian configures it.
struct WindowManagerSettings {
    // sway: bring a window forward when a program asks for it (sway's own default only marks it
    // urgent).
    bool focusOnActivation = false;
    // A compositor's Xwayland: without it, programs run as its Wayland clients only
    // (waylandDisplay()), with no X display at all.
    bool xwayland = true;
    // A compositor's output scale: its picture has width x height pixels, its clients see
    // width / scale x height / scale logical units.
    int scale = 1;
    // A scale that is no whole number, in 120ths (180 for 1.5), in place of scale; 0 for none
    // (sway, phoc and mutter).
    int fractionalScale = 0;
    // An output turned by 90 degrees: its picture of width x height pixels shows its clients
    // height / scale x width / scale logical units (sway and phoc).
    bool turned = false;
};

// A window manager running on the screen, with a HOME of its own (they write configuration
// there), until the object goes. A compositor shows a picture of width x height at the screen's
// top left corner.
class WindowManager {
public:
    // ready: the constructor returns once it manages the screen (ok). heldWhileStarting: it is
    // stopped (SIGSTOP) the moment it has put up its check, before it has gone through the
    // windows already there and into its event loop, and stays so until resume.
    enum class Start { ready, heldWhileStarting };
    WindowManager(const WindowManagerKind& kind, const VirtualScreen& screen, int width, int height,
                  const WindowManagerSettings& settings = {}, Start start = Start::ready);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once it manages its X display: it holds the root's substructure redirect and, if it is
    // a freedesktop one, has put up _NET_SUPPORTING_WM_CHECK.
    bool ok() const { return ready_; }
    // Why it is not ok: what it said, or what kept it from starting.
    std::string problem() const;
    // True while its process runs.
    bool running() { return process_ != nullptr && process_->running(); }
    // Its processes and those they started, while they run (Process::alive).
    std::vector<pid_t> processes() const { return process_ != nullptr ? process_->alive() : std::vector<pid_t>{}; }
    // What has become of its process (Process::state), or "not started".
    std::string state() { return process_ != nullptr ? process_->state() : "not started"; }
    const WindowManagerKind& kind() const { return kind_; }
    // Starts it again with that option, as a user replaces the running window manager with a new
    // one (`fvwm3 --replace`); true once the one it replaces has left and the new one manages the
    // screen (ok). Only for one that runs on the screen.
    bool replace(const std::string& option);
    // Lets a window manager held while starting go on; false once its process is reaped.
    bool resume() { return process_ != nullptr && process_->signal(SIGCONT); }

    // The X display programs run on (the screen's, or the compositor's Xwayland), and a connection
    // of the test's own to it, on which windows are looked at; the screen's connection shows what
    // a person sees and takes the input.
    const std::string& clientDisplayName() const { return clientDisplayName_; }
    Display* clients() const { return clients_; }

    // A compositor's Wayland display and the runtime folder its socket is in: what a Wayland
    // client needs in WAYLAND_DISPLAY and XDG_RUNTIME_DIR.
    const std::string& waylandDisplay() const { return waylandDisplay_; }
    const std::string& runtimeFolder() const { return runtime_; }
    // The environment of a Wayland client of the compositor.
    std::vector<std::string> waylandEnvironment() const;

    // Whether a user can bring a window back in front by hand: cage shows the newest window and
    // offers no way to switch to another; dwm keeps a full-screen window in front; xmonad and
    // ratpoison switch by their own keys only.
    bool switchesWindows() const { return kind_.switchesWindows; }
    // Focuses the client window as a user does by hand: with the window manager's own command
    // where it has one (i3, sway), else by clicking at (x, y) of the screen with the right button
    // (weston), else as a pager asks for it. False when the command failed.
    bool focusByHand(Window window, int x, int y);

    // Whether the window manager has a close command a test can give: weston's is a button of
    // the title bar, which a full-screen window does not have; cage has none.
    bool hasCloseCommand() const { return kind_.closeCommand; }
    // Asks the window manager to close the window as its own close command does; false when it
    // has none, or the command failed.
    bool close(Window window);

    // weston and mutter draw the pointer into their picture: this puts it back to rest in the
    // corner no picture test looks at.
    void restPointer();

    // A left click at (x, y) of the screen as a hand makes it: for weston the press comes a
    // second after the move. weston 14 gives the pointer to a full-screen window that has just
    // shown only some time later (here up to about 0.8 s after it showed): a press it reads
    // before goes to no window, as the test's did that came 50 ms after the move, at once after
    // the picture showed, while a person's tap comes later and opens the menu. Elsewhere it is
    // click().
    void click(int x, int y);

    // Runs the window manager's own command-line client with that command (i3-msg, swaymsg);
    // false if it failed.
    bool command(const std::string& line);

private:

    const WindowManagerKind& kind_;
    const VirtualScreen& screen_;
    int width_, height_;
    std::string home_;
    std::unique_ptr<Process> process_;
    // What started it: the program, its arguments and its environment.
    std::string program_;
    std::vector<std::string> arguments_, environment_;
    std::string notStarted_;
    bool ready_ = false;
    std::string clientDisplayName_;
    std::string servicesDisplayName_;  // mutter's second display, for its own services
    Display* clients_ = nullptr;
    std::string waylandDisplay_, runtime_;
    // The runtime folder of its clients where the compositor's is not the test's user's.
    std::string clientRuntime_;
    bool ownClients_ = false;
    // Sets a variable of the test's environment, which the programs it starts inherit, as the
    // desktop's session would set it for them; the destructor puts it back as it was.
    void setForClients(const std::string& name, const std::string& value);
    // Each variable set so, and its value before, if it had one.
    std::vector<std::pair<std::string, std::optional<std::string>>> previousEnvironment_;
};

// The window the root's _NET_SUPPORTING_WM_CHECK names, or 0.
Window supportingCheckWindow(Display* display);

// True while some client holds the root window's substructure redirect, as a window manager does.
bool windowManagerHoldsRoot(const std::string& displayName);

// Windows of that class at any depth below the root, as a window manager reparents them.
std::vector<Window> clientsOfClass(Display* display, const std::string& className);

// Windows with that title at any depth below the root.
std::vector<Window> clientsTitled(Display* display, const std::string& title);

// Every window below the root, one line each, indented by depth: id, class, title and whether it
// is viewable; what a test shows when a window it waits for does not come.
std::string describeWindows(Display* display);

// The program's full path, found on PATH as a shell finds it; empty when it is not there.
std::string programOnPath(const std::string& program);

// The managed client windows, bottom of the stacking order first (_NET_CLIENT_LIST_STACKING).
std::vector<Window> stackingClients(Display* display);

#endif
