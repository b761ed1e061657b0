#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <pwd.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

// The X display named right after that phrase in a compositor's log, or empty.
std::string displayAfter(const std::string& log, const std::string& phrase) {
    const size_t at = log.find(phrase);
    if (at == std::string::npos) return "";
    size_t end = at + phrase.size();
    if (end >= log.size() || log[end] != ':') return "";
    ++end;
    while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end]))) ++end;
    const std::string name = log.substr(at + phrase.size(), end - at - phrase.size());
    return name.size() > 1 ? name : "";
}

// The cookie a compositor's Xwayland wants, in its runtime folder, by the beginning of its name;
// empty until it is there.
std::string cookieIn(const std::string& runtime, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            return entry.path().string();
        }
    }
    return "";
}

// fluxbox as Debian configures it, less its style's wallpaper: with no program to set one (it
// recommends feh, hsetroot or the like, and the tests install none), its first start opens a box
// saying so, which a busy machine maps after the program's window, over the picture.
std::string fluxboxOverlay(const std::string&, int, int, const WindowManagerSettings&) {
    return "background: none\n";
}

// i3 as Debian configures it, less what it starts beside itself (its first-start wizard, which
// would open over the program, an autostart runner, a screen locker and a network applet).
std::string i3Configuration(const std::string&, int, int, const WindowManagerSettings&) {
    std::ifstream debian("/etc/i3/config");
    std::string line, configuration;
    while (std::getline(debian, line)) {
        if (line.rfind("exec ", 0) == 0) continue;
        configuration += line + "\n";
    }
    return configuration;
}

// The scale a compositor's configuration names: a whole number, or one like 1.5.
std::string scaleText(const WindowManagerSettings& settings) {
    if (settings.fractionalScale == 0) return std::to_string(settings.scale);
    std::ostringstream text;
    text << settings.fractionalScale / 120.0;
    return text.str();
}

// sway with one output of the picture's size, its Xwayland from the start (root's clients let in,
// and its display written down), and Debian's binding for closing a window.
std::string swayConfiguration(const std::string& home, int width, int height,
                              const WindowManagerSettings& settings) {
    std::ostringstream configuration;
    configuration << "output * mode " << width << "x" << height << " position 0 0 scale "
                  << scaleText(settings) << (settings.turned ? " transform 90" : "") << "\n"
                  << "bindsym Mod4+Shift+q kill\n";
    if (settings.xwayland) {
        configuration << "xwayland force\n"
                      << "exec sh -c 'xhost +si:localuser:root && echo \"$DISPLAY\" > " << home
                      << "/display.new && mv " << home << "/display.new " << home << "/display'\n";
    } else {
        configuration << "xwayland disable\n";
    }
    if (settings.focusOnActivation) configuration << "focus_on_window_activation focus\n";
    return configuration.str();
}

// A session bus as Debian's session.conf makes it, but listening in the window manager's HOME
// rather than in /tmp, so that its socket goes with that folder however the bus ends.
std::string sessionBusConfiguration(const std::string& home) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <keep_umask/>\n"
           "  <listen>unix:dir=" + home + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <standard_session_servicedirs/>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// phoc with one output of the picture's size at the scale asked for, turned as asked (phoc reads
// rotate, and ignores a key it does not know without a word), and Xwayland as asked.
std::string phocConfiguration(const std::string&, int width, int height,
                              const WindowManagerSettings& settings) {
    std::ostringstream configuration;
    configuration << "[core]\nxwayland=" << (settings.xwayland ? "true" : "false") << "\n"
                  << "[output:X11-1]\nmode=" << width << "x" << height << "\nscale="
                  << scaleText(settings) << "\n";
    if (settings.turned) configuration << "rotate=90\n";
    return configuration.str();
}

// mutter takes a scale that is no whole number only with its experimental scaled frame buffers,
// set in its settings, which a keyfile in its HOME holds; none otherwise.
std::string mutterSettings(const std::string&, int, int, const WindowManagerSettings& settings) {
    if (settings.fractionalScale == 0) return "";
    return "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n";
}

// KWin 6 takes its outputs' scales from kwinoutputconfig.json in its HOME, and where that names
// none it chooses one by the output's size on the desk (1 for a nested window, whatever
// --scale says: --scale then only sizes the window). So the scale asked for is written there,
// for its one output ("X11-0", as KWin 6.3 names a nested window's); KWin 5.27 reads no such
// file and takes --scale alone.
std::string kwinOutputConfiguration(const std::string&, int, int, const WindowManagerSettings& settings) {
    std::ostringstream configuration;
    configuration << "[\n"
                  << "  {\"name\": \"outputs\", \"data\": [{\"connectorName\": \"X11-0\", \"scale\": "
                  << scaleText(settings) << ", \"transform\": \"Normal\"}]},\n"
                  << "  {\"name\": \"setups\", \"data\": [{\"lidClosed\": false, \"outputs\": [{\"enabled\": "
                     "true, \"outputIndex\": 0, \"position\": {\"x\": 0, \"y\": 0}, \"priority\": 0}]}]}\n"
                  << "]\n";
    return configuration.str();
}

// name, command, freedesktop conventions, levels from the root to a client, how it runs, the keys
// its configuration closes a window with; then, where they differ from an X window manager's:
// its configuration file and what goes in it, its commands, how it is focused by hand, whether
// it has a close command, lets a user switch windows and keeps windows in icons, the window it
// shows once it has started, and its particulars as a compositor (as nobody, Wayland socket, log phrases of its displays, cookie,
// shared runtime folder, output that follows its window, pointer drawn).
const std::vector<WindowManagerKind> kinds = {
    {"openbox", {"openbox", "--sm-disable"}, true, 2, Runs::onTheScreen, "Alt+F4"},
    {"icewm", {"icewm"}, true, 3, Runs::onTheScreen, "Alt+F4"},
    {"fluxbox", {"fluxbox"}, true, 2, Runs::onTheScreen, "Alt+F4", ".fluxbox/overlay",
     fluxboxOverlay},
    {"xfwm4", {"dbus-run-session", "--config-file={home}/bus.conf", "--", "xfwm4", "--compositor=off"},
     true, 2, Runs::onTheScreen, "Alt+F4"},
    {"twm", {"twm"}, false, 2, Runs::onTheScreen, ""},
    {"i3", {"i3", "-c", "{home}/config"}, true, 2, Runs::onTheScreen, "Alt+Shift+q", "config",
     i3Configuration, Commands::i3Msg},
    // awesome as Debian configures it, with its top bar.
    {"awesome", {"awesome"}, true, 2, Runs::onTheScreen, "Super+Shift+c"},
    // Window managers that offer no full-screen state: xmonad in its default configuration
    // (no freedesktop hints; it tiles) and ratpoison (lists only _NET_WM_PID). xmonad's keys for
    // closing a window close one it manages, which the program's full-screen window then is not.
    // Both switch windows by their own keys only, and show a new window in front.
    {"xmonad", {"xmonad"}, false, 1, Runs::onTheScreen, "", nullptr, nullptr, Commands::none,
     FocusByHand::asAPager, true, false},
    {"ratpoison", {"ratpoison"}, false, 1, Runs::onTheScreen, "", nullptr, nullptr, Commands::none,
     FocusByHand::asAPager, true, false},
    // fvwm3 as Debian configures it, with its panel at the right edge.
    {"fvwm3", {"fvwm3"}, true, 3, Runs::onTheScreen, "", nullptr, nullptr, Commands::none,
     FocusByHand::asAPager, true, true, true, "RightPanel"},
    // dwm only marks a window urgent when it is asked to activate it, and takes no request to
    // close one; it keeps a full-screen window on top and lets no one focus another window by
    // hand (a newer window takes the keyboard, under it). It keeps no icons.
    {"dwm", {"dwm"}, true, 1, Runs::onTheScreen, "Alt+Shift+c", nullptr, nullptr, Commands::none,
     FocusByHand::asAPager, false, false, false},
    // KWin binds its keys (Alt+F4 among them) through the shortcut daemon on its session bus.
    // KWin 5 has the bus start kglobalaccel5 when it asks; KWin 6's kglobalacceld has no such
    // entry and is started beside KWin by the Plasma session, as here: without it, no key closes.
    // Options a test adds (--replace) go on to kwin_x11.
    {"kwin_x11",
     {"dbus-run-session", "--config-file={home}/bus.conf", "--", "sh", "-c",
      "for d in /usr/lib/*/libexec/kglobalacceld; do [ -x \"$d\" ] && \"$d\" & break; done; "
      "exec kwin_x11 \"$@\"", "kwin_x11"},
     true, 3, Runs::onTheScreen, "Alt+F4"},
    // sway refuses to run as root: it runs as nobody, with its Xwayland.
    {"sway",
     {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env",
      "XDG_RUNTIME_DIR={home}/run", "WLR_BACKENDS=x11", "WLR_RENDERER=pixman",
      "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", "{home}/config"},
     true, 1, Runs::asACompositor, "Super+Shift+q", "config", swayConfiguration, Commands::swayMsg,
     FocusByHand::asAPager, true, true, false, nullptr, {true}},
    // weston draws with pixman (it shows nothing otherwise here) and starts its Xwayland at the
    // first X client. Its size is in logical units; its close command is a button of the title
    // bar, which a full-screen window does not have.
    {"weston",
     {"weston", "--backend=x11-backend.so", "--use-pixman", "--width={logicalWidth}",
      "--height={logicalHeight}", "?xwayland:--xwayland", "--socket=ostrel-weston", "--idle-time=0",
      "?scaled:--scale={scale}"},
     true, 2, Runs::asACompositor, "", nullptr, nullptr, Commands::none, FocusByHand::byAClick,
     false, true, false, nullptr,
     {false, "ostrel-weston", "xserver listening on display ", "", "", true, false, true}},
    // cage, the kiosk compositor, refuses to run as root too, and runs one program: a shell that
    // lets root's clients in, writes its Xwayland's display down and waits (without Xwayland, a
    // program that only waits). It shows one window
    // at a time, full screen, binds no keys and has no way to close a window from outside.
    {"cage",
     {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env",
      "XDG_RUNTIME_DIR={home}/run", "WLR_BACKENDS=x11", "WLR_RENDERER=pixman",
      "WLR_LIBINPUT_NO_DEVICES=1", "cage", "--", "?noXwayland:sleep", "?noXwayland:86400",
      "?xwayland:sh", "?xwayland:-c",
      "?xwayland:xhost +si:localuser:root && echo \"$DISPLAY\" > {home}/display.new && "
      "mv {home}/display.new {home}/display && exec sleep 86400"},
     true, 1, Runs::asACompositor, "", nullptr, nullptr, Commands::none, FocusByHand::asAPager,
     false, false, false, nullptr, {true, "", "", "", "", false, true}},
    // mutter as GNOME's Wayland session runs it, nested, with one monitor of the picture's size;
    // its settings (for a scale that is no whole number) in a keyfile of its HOME.
    {"mutter",
     {"env", "?fractional:GSETTINGS_BACKEND=keyfile", "?scaled:MUTTER_DEBUG_DUMMY_MONITOR_SCALES={scale}",
      "MUTTER_DEBUG_DUMMY_MODE_SPECS={width}x{height}", "dbus-run-session",
      "--config-file={home}/bus.conf", "--", "mutter", "--nested", "--wayland",
      "--wayland-display=ostrel-mutter", "?noXwayland:--no-x11"},
     true, 2, Runs::asACompositor, "Alt+F4", ".config/glib-2.0/settings/keyfile", mutterSettings,
     Commands::none, FocusByHand::asAPager, true, true, false, nullptr,
     {false, "ostrel-mutter", "Using public X11 display ", ", (using ", ".mutter-Xwaylandauth.",
      true, false, true}},
};

// Compositors that only the Wayland tests run under: phoc, the phones' compositor, nested in the
// screen, configured by phoc.ini (written at its start); weston's kiosk shell, which shows only
// the newest window; and KWin, whose binary carries cap_sys_resource (which a process without
// that capability cannot exec), run as a copy without it in its HOME, drawing with QPainter. In
// their commands {display} stands for the screen's X display.
const std::vector<WindowManagerKind> waylandOnlyKinds = {
    {"phoc",
     {"env", "WLR_BACKENDS=x11", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
      "dbus-run-session", "--config-file={home}/bus.conf", "--", "phoc", "-C", "{home}/phoc.ini"},
     true, 1, Runs::asACompositor, "", "phoc.ini", phocConfiguration},
    {"weston-kiosk",
     {"weston", "--backend=x11-backend.so", "--use-pixman", "--width={logicalWidth}",
      "--height={logicalHeight}", "--shell=kiosk-shell.so", "--socket=ostrel-weston",
      "--idle-time=0"},
     true, 2, Runs::asACompositor, "", nullptr, nullptr, Commands::none, FocusByHand::asAPager,
     true, true, false, nullptr, {false, "ostrel-weston", "xserver listening on display "}},
    {"kwin",
     {"env", "KWIN_COMPOSE=Q", "dbus-run-session", "--config-file={home}/bus.conf", "--",
      "{home}/kwin_wayland", "--x11-display={display}", "--width={logicalWidth}",
      "--height={logicalHeight}", "--socket=ostrel-kwin", "--no-lockscreen",
      "--no-global-shortcuts", "?scaled:--scale={scale}"},
     true, 1, Runs::asACompositor, "", ".config/kwinoutputconfig.json", kwinOutputConfiguration,
     Commands::none, FocusByHand::asAPager,
     true, true, false, nullptr,
     {false, "ostrel-kwin", "", "", "", false, false, false, "kwin_wayland"}},
};

// The Wayland socket a compositor made in its runtime folder; empty until it is there.
std::string waylandSocketIn(const std::string& runtime, const std::string& wanted) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_socket(error)) continue;
        if (wanted.empty() ? name.rfind("wayland-", 0) == 0 : name == wanted) return name;
    }
    return "";
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.close();
    return !file.fail();
}

// A word of a kind's command as it is given: empty when it does not count with these settings.
std::string expand(std::string text, const std::string& home, int width, int height,
                   const WindowManagerSettings& settings, const std::string& display) {
    const std::pair<const char*, bool> conditions[] = {
        {"?scaled:", settings.scale != 1 || settings.fractionalScale != 0},
        {"?fractional:", settings.fractionalScale != 0},
        {"?xwayland:", settings.xwayland},
        {"?noXwayland:", !settings.xwayland}};
    for (const auto& condition : conditions) {
        if (text.rfind(condition.first, 0) != 0) continue;
        if (!condition.second) return "";
        text.erase(0, std::strlen(condition.first));
    }
    // The scale in 120ths.
    const int scale = settings.fractionalScale != 0 ? settings.fractionalScale
                                                    : 120 * std::max(1, settings.scale);
    const std::pair<const char*, std::string> fields[] = {
        {"{home}", home},
        {"{width}", std::to_string(width)},
        {"{height}", std::to_string(height)},
        {"{logicalWidth}", std::to_string(width * 120 / scale)},
        {"{logicalHeight}", std::to_string(height * 120 / scale)},
        {"{scale}", scaleText(settings)},
        {"{display}", display}};
    for (const auto& field : fields) {
        for (size_t at = text.find(field.first); at != std::string::npos; at = text.find(field.first)) {
            text.replace(at, std::strlen(field.first), field.second);
        }
    }
    return text;
}

// The window _NET_SUPPORTING_WM_CHECK on the root names, if that window exists.
bool supportingCheckPresent(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool present = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        XWindowAttributes attributes;
        present = XGetWindowAttributes(display, *reinterpret_cast<Window*>(data), &attributes);
    }
    if (data != nullptr) XFree(data);
    return present;
}

// Whether the window manager shows the window it shows once it has started all it starts.
bool started(const WindowManagerKind& kind, Display* display) {
    if (kind.startedWhenShown == nullptr) return true;
    for (Window window : clientsTitled(display, kind.startedWhenShown)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            return true;
        }
    }
    return false;
}


void collectWhere(Display* display, Window window, const std::function<bool(Window)>& wanted,
                  std::vector<Window>* found) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        if (wanted(children[i])) found->push_back(children[i]);
        collectWhere(display, children[i], wanted, found);
    }
    if (children != nullptr) XFree(children);
}

// The program's full path, searched for on PATH as a shell would; empty when it is not there.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

void describeBelow(Display* display, Window window, int depth, std::string* text) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", children[i]);
        *text += std::string(static_cast<size_t>(depth) * 2, ' ') + id + " \"" +
                 windowClass(display, children[i]) + "\" \"" + windowTitle(display, children[i]) +
                 "\"" + (viewable(display, children[i]) ? " viewable" : "") + "\n";
        describeBelow(display, children[i], depth + 1, text);
    }
    if (children != nullptr) XFree(children);
}

// The pointer at rest at the picture's bottom right corner, where a compositor that draws it
// into its picture (weston) draws it in a corner no picture test looks at. The first time, it
// comes from beside the compositor's window: weston sees the pointer only once it has come into
// its window. (Later, leaving the window would close sway's open menus.)
void restPointerAt(Display* screen, int width, int height, bool first) {
    if (first) {
        XTestFakeMotionEvent(screen, -1, width + 8, 8, 0);
        XSync(screen, False);
        sleepFor(0.1);
    }
    XTestFakeMotionEvent(screen, -1, width - 1, height - 1, 0);
    XSync(screen, False);
}

}  // namespace

Window supportingCheckWindow(Display* display) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window check = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        check = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return check;
}

int screenWidthFor(const WindowManagerKind& kind, int width) {
    return kind.runs == Runs::asACompositor ? width + 16 : width;
}

const std::vector<WindowManagerKind>& windowManagerKinds() {
    return kinds;
}

const WindowManagerKind& windowManagerKind(const std::string& name) {
    for (const WindowManagerKind& kind : kinds) {
        if (name == kind.name) return kind;
    }
    for (const WindowManagerKind& kind : waylandOnlyKinds) {
        if (name == kind.name) return kind;
    }
    throw std::invalid_argument("no window manager called " + name);
}

bool windowManagerHoldsRoot(const std::string& displayName) {
    // Asks, rather than trying to take the redirect: a probe that held it for a moment would
    // make a window manager starting in that moment give up.
    Display* probe = XOpenDisplay(displayName.c_str());
    if (probe == nullptr) return false;
    XWindowAttributes attributes;
    const bool held = XGetWindowAttributes(probe, DefaultRootWindow(probe), &attributes) &&
                      (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    XCloseDisplay(probe);
    return held;
}

WindowManager::WindowManager(const WindowManagerKind& kind, const VirtualScreen& screen, int width,
                             int height, const WindowManagerSettings& settings, Start start)
    : kind_(kind), screen_(screen), width_(width), height_(height) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        notStarted_ = "no temporary folder: " + error.message();
        return;
    }
    std::string pattern = (base / "ostrel-wm-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) {
        notStarted_ = "cannot make a HOME for it: " + std::string(std::strerror(errno));
        return;
    }
    home_ = pattern;
    const std::string runtime = home_ + "/run";
    if (mkdir(runtime.c_str(), 0700) != 0) {
        notStarted_ = "cannot make " + runtime + ": " + std::strerror(errno);
        return;
    }
    const CompositorParticulars& compositor = kind.compositor;
    if (!writeFile(home_ + "/bus.conf", sessionBusConfiguration(home_))) {
        notStarted_ = "cannot write the session bus's configuration";
        return;
    }
    runtime_ = runtime;
    if (kind.configuration != nullptr) {
        // Some are written only with some settings; some lie in a folder of their HOME.
        const std::string text = kind.configuration(home_, width, height, settings);
        const std::filesystem::path file = std::filesystem::path(home_) / kind.configurationFile;
        std::filesystem::create_directories(file.parent_path(), error);
        if (!text.empty() && (error || !writeFile(file.string(), text))) {
            notStarted_ = std::string("cannot write ") + kind.name + "'s configuration";
            return;
        }
    }
    const std::string copied = compositor.copiedIntoHome;
    if (!copied.empty()) {
        // A copy carries no file capabilities.
        const std::string original = onPath(copied);
        if (original.empty()) {
            notStarted_ = copied + " is not on the PATH";
            return;
        }
        std::error_code copyError;
        std::filesystem::copy_file(original, home_ + "/" + copied, copyError);
        if (copyError || chmod((home_ + "/" + copied).c_str(), 0755) != 0) {
            notStarted_ = "cannot copy " + copied + ": " + copyError.message();
            return;
        }
    }
    if (compositor.asNobody) {
        // Its HOME and runtime folder are nobody's, as it runs as nobody.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || chown(home_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
            chown(runtime.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            notStarted_ = std::string("cannot prepare ") + kind.name + "'s HOME for nobody";
            return;
        }
        // Its clients, the test's user's, have a runtime folder of their own, as a user has who
        // runs a program on another user's desktop: one that is not theirs alone is no place for
        // the program's start lock.
        clientRuntime_ = home_ + "/clients";
        if (mkdir(clientRuntime_.c_str(), 0700) != 0) {
            notStarted_ = "cannot make " + clientRuntime_ + ": " + std::strerror(errno);
            return;
        }
    }
    const std::string program = onPath(kind.command.front());
    if (program.empty()) {
        notStarted_ = kind.command.front() + " is not on the PATH";
        return;
    }
    std::vector<std::string> arguments;
    for (auto word = kind.command.begin() + 1; word != kind.command.end(); ++word) {
        const std::string given = expand(*word, home_, width, height, settings, screen.name());
        if (!given.empty()) arguments.push_back(given);
    }
    // A HOME of its own for what it writes, and for its temporary files too (fvwm3 1.1's module
    // sockets would otherwise stay in /tmp); and no accessibility bus, which a GTK window manager
    // would otherwise start, to outlive it.
    program_ = program;
    arguments_ = arguments;
    environment_ = {"HOME=" + home_, "TMPDIR=" + home_, "NO_AT_BRIDGE=1", "XDG_RUNTIME_DIR=" + runtime};
    process_ = std::make_unique<Process>(program_, arguments_, screen.name(), environment_);

    if (kind.runs == Runs::onTheScreen) {
        clientDisplayName_ = screen.name();
        clients_ = screen.display();
    }
    if (start == Start::heldWhileStarting) {
        // A freedesktop manager puts up its check just after taking the redirect, and only then
        // loads its settings and looks at the windows there, so the check is looked for as
        // often as can be. The redirect is asked for afterwards: it is held by then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool checked = false;
        while (!(checked = supportingCheckPresent(screen.display())) &&
               std::chrono::steady_clock::now() < deadline && process_->running()) {
        }
        ready_ = checked && process_->signal(SIGSTOP) && windowManagerHoldsRoot(screen.name());
        return;
    }
    // A compositor's own Wayland socket.
    const std::string wanted = compositor.waylandSocket;
    if (kind.runs != Runs::onTheScreen && !settings.xwayland) {
        // Its clients are Wayland clients: it is ready once its socket is there.
        ready_ = waitUntil(20, [&] {
            waylandDisplay_ = waylandSocketIn(runtime, wanted);
            return !waylandDisplay_.empty() || !process_->running();
        }) && !waylandDisplay_.empty() && process_->running();
        // cage's output follows the size of its window on the screen, which it is given once the
        // window is there; its clients follow a later change of it too.
        if (ready_ && compositor.outputFollowsItsWindow) {
            std::vector<Window> outputs;
            ready_ = waitUntil(20, [&] {
                outputs = topLevelWindows(screen.display());
                return !outputs.empty() || !process_->running();
            }) && !outputs.empty();
            for (Window output : outputs) {
                XMoveResizeWindow(screen.display(), output, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
            }
            XSync(screen.display(), False);
            if (ready_) {
                ready_ = waitUntil(20, [&] {
                    XWindowAttributes attributes;
                    return XGetWindowAttributes(screen.display(), outputs.front(), &attributes) &&
                           attributes.width == width && attributes.height == height;
                });
            }
            if (!ready_) notStarted_ = "cage's output never took the picture's size";
        }
        if (ready_) restPointerAt(screen.display(), width, height, true);
        return;
    }
    if (kind.runs != Runs::onTheScreen) {
        // The compositor says which display its Xwayland took: weston and mutter in their logs,
        // sway and cage through the line their configuration or program runs once Xwayland is
        // there.
        const std::string phrase = compositor.displayPhrase;
        const std::string servicesPhrase = compositor.servicesPhrase;
        waitUntil(20, [&] {
            if (phrase.empty()) {
                std::ifstream file(home_ + "/display");
                std::getline(file, clientDisplayName_);
            } else {
                clientDisplayName_ = displayAfter(process_->output(), phrase);
                if (!servicesPhrase.empty()) {
                    servicesDisplayName_ = displayAfter(process_->output(), servicesPhrase);
                }
            }
            return !clientDisplayName_.empty() || !process_->running();
        });
        if (clientDisplayName_.empty()) return;
        if (*compositor.cookiePrefix != '\0') {
            // mutter's Xwayland lets in who has its cookie; as in a GNOME session, XAUTHORITY
            // names it, for the test's connections and the programs it starts.
            std::string cookie;
            waitUntil(20, [&] {
                cookie = cookieIn(runtime, compositor.cookiePrefix);
                return !cookie.empty() || !process_->running();
            });
            if (cookie.empty()) return;
            setForClients("XAUTHORITY", cookie);
        }
        // weston's and mutter's clients get the runtime folder they share with their compositor,
        // as in a session of theirs; sway's and cage's is nobody's, and so of no use to root:
        // theirs get the one of their own. A client of an Xwayland needs one: there two starts'
        // lookups under server grabs both found the start selection free, and the start lock's
        // file in that folder is what keeps them apart.
        if (compositor.sharesRuntimeFolder) setForClients("XDG_RUNTIME_DIR", runtime);
        if (compositor.asNobody) setForClients("XDG_RUNTIME_DIR", clientRuntime_);
        waitUntil(20, [&] {
            clients_ = XOpenDisplay(clientDisplayName_.c_str());
            return clients_ != nullptr || !process_->running();
        });
        if (clients_ == nullptr) return;
        ownClients_ = true;
        if (compositor.outputFollowsItsWindow) {
            // cage takes no size for its output, which follows the size of its window on the
            // screen (1024x768 at first): the window is given the picture's size, at the top left.
            for (Window output : topLevelWindows(screen.display())) {
                XMoveResizeWindow(screen.display(), output, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
            }
            XSync(screen.display(), False);
            const bool sized = waitUntil(20, [&] {
                XWindowAttributes root;
                return XGetWindowAttributes(clients_, DefaultRootWindow(clients_), &root) &&
                       root.width == width && root.height == height;
            });
            if (!sized) {
                notStarted_ = "cage's output never took the picture's size";
                return;
            }
        }
    }
    ready_ = waitUntil(20, [&] {
        return windowManagerHoldsRoot(clientDisplayName_) &&
               (!kind.freedesktop || supportingCheckPresent(clients_)) && started(kind, clients_);
    });
    if (ready_ && kind.runs == Runs::asACompositor) {
        waylandDisplay_ = waylandSocketIn(runtime, wanted);
        restPointerAt(screen.display(), width, height, true);
    }
}

bool WindowManager::replace(const std::string& option) {
    if (process_ == nullptr || kind_.runs != Runs::onTheScreen) return false;
    Display* display = screen_.display();
    const Window before = supportingCheckWindow(display);
    std::vector<std::string> arguments = arguments_;
    arguments.push_back(option);
    auto successor = std::make_unique<Process>(program_, arguments, screen_.name(), environment_);
    // The one it replaces leaves, and it puts up a check of its own.
    const bool gone = process_->waitExit(20).has_value();
    ready_ = gone && waitUntil(20, [&] {
        const Window check = supportingCheckWindow(display);
        return (!kind_.freedesktop || (check != 0 && check != before && supportingCheckPresent(display))) &&
               windowManagerHoldsRoot(screen_.name()) && started(kind_, display);
    });
    if (!gone) notStarted_ = "the window manager it replaces is still there";
    process_ = std::move(successor);
    return ready_;
}

std::vector<std::string> WindowManager::waylandEnvironment() const {
    if (clientRuntime_.empty()) return {"WAYLAND_DISPLAY=" + waylandDisplay_, "XDG_RUNTIME_DIR=" + runtime_};
    // The compositor's socket by its full path, which a client may name from another folder.
    return {"WAYLAND_DISPLAY=" + runtime_ + "/" + waylandDisplay_, "XDG_RUNTIME_DIR=" + clientRuntime_};
}

std::string WindowManager::problem() const {
    if (process_ == nullptr) return notStarted_;
    return notStarted_.empty() ? process_->output() : notStarted_ + "; it said:\n" + process_->output();
}

WindowManager::~WindowManager() {
    try {
        resume();  // a held one would not end on SIGTERM
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    if (ownClients_) XCloseDisplay(clients_);
    // The displays its Xwayland holds, looked for while it runs: also those it never said
    // (cage's, locked with no Xwayland asked for) or that it took after the one it said.
    std::vector<std::string> locked;
    if (process_ != nullptr && kind_.runs == Runs::asACompositor) locked = displaysLockedBy(process_->alive());
    process_.reset();
    // A compositor's Xwayland, ended with it, may leave its lock and socket behind (as nobody,
    // for sway and cage, in a /tmp whose files only their owner may remove).
    if (kind_.runs == Runs::asACompositor) removeServerLeftovers(clientDisplayName_);
    // mutter holds a second display for its own services, which it says beside the first.
    if (!servicesDisplayName_.empty()) {
        removeServerLeftovers(servicesDisplayName_);
    }
    for (const std::string& display : locked) removeServerLeftovers(display);
    for (auto variable = previousEnvironment_.rbegin(); variable != previousEnvironment_.rend(); ++variable) {
        if (variable->second) {
            setenv(variable->first.c_str(), variable->second->c_str(), 1);
        } else {
            unsetenv(variable->first.c_str());
        }
    }
    if (!home_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(home_, error);
    }
}

void WindowManager::setForClients(const std::string& name, const std::string& value) {
    const char* previous = std::getenv(name.c_str());
    previousEnvironment_.emplace_back(name, previous != nullptr ? std::optional<std::string>(previous)
                                                                : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
}

bool WindowManager::command(const std::string& line) {
    std::unique_ptr<Process> client;
    if (kind_.commands == Commands::i3Msg) {
        client = std::make_unique<Process>(onPath("i3-msg"), std::vector<std::string>{line},
                                           screen_.name());
    } else if (kind_.commands == Commands::swayMsg) {
        // Its socket is nobody's, in its runtime folder.
        std::string socket;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(home_ + "/run", error)) {
            if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path();
        }
        if (socket.empty()) return false;
        client = std::make_unique<Process>(
            onPath("setpriv"),
            std::vector<std::string>{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "env",
                                     "SWAYSOCK=" + socket, "swaymsg", line},
            "");
    } else {
        return false;
    }
    const bool done = client->waitExit(20) == std::optional<int>(0);
    if (!done) std::fprintf(stderr, "%s said: %s\n", line.c_str(), client->output().c_str());
    return done;
}

bool WindowManager::focusByHand(Window window, int x, int y) {
    if (kind_.commands != Commands::none) return command("[id=" + std::to_string(window) + "] focus");
    if (kind_.focusByHand == FocusByHand::byAClick) {
        // Any button activates what it is pressed on; the right one, which opens no menu.
        XTestFakeMotionEvent(screen_.display(), -1, x, y, 0);
        XSync(screen_.display(), False);
        sleepFor(0.05);
        XTestFakeButtonEvent(screen_.display(), 3, True, 0);
        XTestFakeButtonEvent(screen_.display(), 3, False, 0);
        XSync(screen_.display(), False);
        return true;
    }
    // Source 2: from a pager or the user, not an application; at the time of the user's action.
    sendToRoot(clients_, window, "_NET_ACTIVE_WINDOW", 2, static_cast<long>(serverTime(clients_)));
    return true;
}

void WindowManager::restPointer() {
    // sway shows no pointer here; and moving it off sway's open menu and back makes the menu
    // take no choice.
    if (kind_.compositor.drawsThePointer) restPointerAt(screen_.display(), width_, height_, false);
}

void WindowManager::click(int x, int y) {
    if (std::string(kind_.name) != "weston") {
        ::click(screen_.display(), x, y);
        return;
    }
    Display* display = screen_.display();
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSync(display, False);
    // weston's own time, not the machine's: what it does after a window shows runs by the clock.
    sleepFor(1.0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    sleepFor(0.05);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}

bool WindowManager::close(Window window) {
    if (!hasCloseCommand()) return false;
    if (kind_.commands != Commands::none) return command("[id=" + std::to_string(window) + "] kill");
    if (!kind_.freedesktop) {
        // As the window manager itself would send it.
        requestClose(clients_, window);
        return true;
    }
    sendToRoot(clients_, window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    return true;
}

std::vector<Window> clientsOfClass(Display* display, const std::string& className) {
    std::vector<Window> found;
    collectWhere(display, DefaultRootWindow(display),
                 [&](Window window) { return windowClass(display, window) == className; }, &found);
    return found;
}

std::vector<Window> clientsTitled(Display* display, const std::string& title) {
    std::vector<Window> found;
    collectWhere(display, DefaultRootWindow(display),
                 [&](Window window) { return windowTitle(display, window) == title; }, &found);
    return found;
}

std::string describeWindows(Display* display) {
    std::string text;
    describeBelow(display, DefaultRootWindow(display), 0, &text);
    return text;
}

std::vector<Window> stackingClients(Display* display) {
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<Window> clients;
    if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success && data != nullptr) {
        const Window* windows = reinterpret_cast<Window*>(data);
        clients.assign(windows, windows + count);
    }
    if (data != nullptr) XFree(data);
    return clients;
}

std::string programOnPath(const std::string& program) {
    return onPath(program);
}
