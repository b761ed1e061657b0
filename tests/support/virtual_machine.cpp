// The test machine: qemu, its QMP monitor and the shell in it that runs the host's commands.
//
// The machine's first process (scripts/vm-root.sh) mounts the session folder and runs its
// init.sh, written here: udev (which tags the input devices libinput takes), a line on the
// console for the console's own picture, then a loop that reads job numbers from a virtio
// console and runs the session's jobs/N.sh for each, its output in jobs/N.out, its process id in
// jobs/N.pid and its exit code in jobs/N.rc, each file written whole before it is named. The host
// waits for those files, each wait bounded far beyond what a loaded machine takes.
#include "virtual_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef OSTREL_PROGRAM
#error "OSTREL_PROGRAM names the built program"
#endif
#ifndef OSTREL_VM_ROOT
#error "OSTREL_VM_ROOT names the machine's root (scripts/vm-root.sh)"
#endif
#ifndef OSTREL_VM_ARCH
#error "OSTREL_VM_ARCH names the machine's processor (amd64, arm64)"
#endif

// The environment of the test's own process; boot() copies it entry by entry so that qemu runs
// with the same one.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// How long the machine may take to boot, and a command to be started by it: TCG on a machine
// with other suites running takes several times its idle time.
const double bootPatience = 300;
// Bounds the kill that GuestCommand::signal runs as a job; run() and waitExit() take their bound
// from the caller.
const double jobPatience = 120;
// Where the session folder is in the machine.
const char guestSession[] = "/run/session";

// The steps' order matters: /dev/hvc0 is open as descriptor 3 before ready appears, so the first
// number the host sends finds a reader. Echo is off because the host never reads that socket. Each
// job runs in a background subshell with a $! of its own, so a long command holds up no later one
// and their process ids do not mix. The exec makes $! the shell that runs N.sh itself. The .rc and
// .pid files come into place by mv, while .out grows as the command writes.
const char initScript[] = R"(export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp XDG_RUNTIME_DIR=/run/user/0
mount -t tmpfs tmp /tmp
mkdir -p -m 700 /run/user/0
printf '\033[?25l\033[2J\033[H%s\n%s\n' 'Ostrel test machine.' 'This is the console, as it was before the program.' >/dev/tty1
printf '\033[?25l\033[2J\033[H%s\n' 'The second virtual terminal.' >/dev/tty2
/lib/systemd/systemd-udevd --daemon >/run/session/udev.log 2>&1
modprobe uinput
udevadm trigger --action=add
udevadm settle --timeout=120
stty -F /dev/hvc0 -echo
jobs=/run/session/jobs
job() {
    (cd /tmp && exec /bin/sh "$jobs/$1.sh") >"$jobs/$1.out" 2>&1 </dev/null &
    echo $! >"$jobs/$1.pid.new" && mv "$jobs/$1.pid.new" "$jobs/$1.pid"
    wait $!
    echo $? >"$jobs/$1.rc.new" && mv "$jobs/$1.rc.new" "$jobs/$1.rc"
}
exec 3</dev/hvc0
touch /run/session/ready
while read -r n <&3; do job "$n" & done
)";

// A file that is missing or cannot be opened gives an empty string, not an error, so callers can
// poll for output that is not there yet.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream closes on return, so start() can send a job's number right after writing its script.
void writeWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // In boot() the constructor turns this into problem(); from start() it reaches the caller.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// send() may take only part of the text, so this goes on from where it stopped, and an interrupted
// call is tried again. MSG_NOSIGNAL makes a connection closed by qemu a false here; without it
// SIGPIPE would end the test.
bool sendAll(int socket, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t count = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

// The first file in the folder whose name starts so, or empty.
std::string firstNamed(const std::string& folder, const std::string& start) {
    // With an error code a missing folder is just an empty listing, so boot() can report that
    // there is no kernel instead of throwing. First means first in the folder's own order, which
    // is not sorted.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, start.size(), start) == 0) return entry.path().string();
    }
    return "";
}

// Single-quoted for the machine's shell.
std::string quoted(const std::string& word) {
    std::string text = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

}  // namespace

std::vector<uint8_t> Screenshot::rgbaBottomFirst() const {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The rows are turned over: at a height of 240, frame row 0 comes from screen row 239.
            // A pixel 0x112233 becomes the bytes 11 22 33 FF, as the screen has no alpha of its
            // own.
            const uint32_t p = at(x, height - 1 - y);
            uint8_t* out = &frame[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = static_cast<uint8_t>(p >> 16);
            out[1] = static_cast<uint8_t>(p >> 8);
            out[2] = static_cast<uint8_t>(p);
            out[3] = 255;
        }
    }
    return frame;
}

// Keeps a plain pointer to the machine, which must outlive the command.
GuestCommand::GuestCommand(VirtualMachine* machine, int id) : machine_(machine), id_(id) {}

// The host's path of one of the job's files: id 3 and ".rc" give jobs/3.rc in the session folder.
std::string GuestCommand::file(const char* suffix) const {
    return machine_->session_.path() + "/jobs/" + std::to_string(id_) + suffix;
}

std::optional<int> GuestCommand::waitExit(double seconds) {
    std::optional<int> code;
    waitUntil(seconds, [&] {
        // Until the command has ended this file does not exist, so the read fails and the wait
        // goes on. Once it exists its number is complete, as init.sh renames it into place.
        std::ifstream in(file(".rc"));
        int value;
        if (in >> value) code = value;
        return code.has_value();
    });
    return code;
}

std::string GuestCommand::output() const {
    return readWhole(file(".out"));
}

bool GuestCommand::waitForOutput(const std::string& text, double seconds) const {
    // Reads the whole output again at each look, so text written before this call counts too.
    return waitUntil(seconds, [&] { return output().find(text) != std::string::npos; });
}

// Waits because start() returns before the machine has read the job's number; the value stays 0
// when the time runs out.
int GuestCommand::pid(double seconds) const {
    int value = 0;
    waitUntil(seconds, [&] {
        std::ifstream in(file(".pid"));
        return static_cast<bool>(in >> value);
    });
    return value;
}

// The kill is a job of its own, with its own number. The result is true only when kill itself
// exits with 0, so a process that is already gone gives false. The name comes without a dash, as
// in TERM.
bool GuestCommand::signal(const std::string& name) {
    const int process = pid();
    // A kill with process id 0 would signal the process group of the shell that sends it.
    if (process <= 0) return false;
    return machine_->run("kill -" + name + " " + std::to_string(process), jobPatience) ==
           std::optional<int>(0);
}

VirtualMachine::VirtualMachine(int width, int height, int cores)
    : width_(width), height_(height), cores_(cores) {
    // Errors end here, not in the caller: a constructor that threw would never have its destructor
    // run, and that is what shuts qemu down.
    try {
        // ok() looks only at whether problem_ is empty, so a failed boot must always leave some
        // text there.
        if (!boot() && problem_.empty()) problem_ = "the machine did not start";
    } catch (const std::exception& error) {
        problem_ = error.what();
    }
}

// Asks qemu to quit first and sends SIGTERM only if it is still there after 30 seconds. Either
// connection may be -1 when boot() stopped early. session_ is declared before qemu_, so it is
// destroyed after it.
VirtualMachine::~VirtualMachine() {
    if (qmp_ >= 0) {
        ask("{\"execute\":\"quit\"}");
        close(qmp_);
    }
    if (agent_ >= 0) close(agent_);
    if (qemu_ && !qemu_->waitExit(30)) qemu_->stop(SIGTERM, 10);
}

std::string VirtualMachine::console() const {
    return readWhole(session_.path() + "/console.log");
}

// Tries again until the time is up, since qemu makes its sockets only some time after it starts.
// Each try takes a new socket and closes it on failure; the connection is set only on success, so
// otherwise it stays -1.
bool VirtualMachine::connectTo(const std::string& path, int* connection, double seconds) {
    return waitUntil(seconds, [&] {
        const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        sockaddr_un where;
        std::memset(&where, 0, sizeof where);
        where.sun_family = AF_UNIX;
        // sun_path holds 108 bytes on Linux with the ending zero, so the session folder's path
        // must be short enough for the socket names after it.
        std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path.c_str());
        if (connect(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
            close(s);
            return false;
        }
        *connection = s;
        return true;
    });
}

bool VirtualMachine::boot() {
    const std::string root = OSTREL_VM_ROOT;
    const std::string arch = OSTREL_VM_ARCH;
    const std::string& session = session_.path();
    // The programs run as another user too (no permission for the devices).
    chmod(session.c_str(), 0755);
    // Made before qemu starts, since init.sh writes into this folder without creating it.
    fs::create_directory(session + "/jobs");
    writeWhole(session + "/init.sh", initScript);
    // x86-64 boots Debian's initramfs, given the 9p modules; arm64 one of scripts/vm-root.sh's
    // own, which loads them and hands over to the root's first process.
    const std::string kernel = firstNamed(root + "/boot", "vmlinuz-");
    const std::string initrd = arch == "amd64" ? firstNamed(root + "/boot", "initrd.img-")
                                               : root + "/boot/ostrel-initrd.img";
    // The arm64 name is fixed and so never empty; the check that the file exists is what catches a
    // missing one.
    if (kernel.empty() || initrd.empty() || !fs::exists(initrd)) {
        problem_ = "no kernel in " + root + "/boot (scripts/vm-root.sh makes it)";
        return false;
    }
    const std::string gpu = "virtio-gpu-pci,id=gpu0,xres=" + std::to_string(width_) +
                            ",yres=" + std::to_string(height_);
    std::vector<std::string> command;
    // TCG emulates the processor in software, so the host needs no KVM. The arm64 qemu has no
    // default machine, so that one must be named.
    if (arch == "amd64") {
        command = {"qemu-system-x86_64", "-accel", "tcg,thread=multi", "-smp", std::to_string(cores_),
                   "-m", "1536"};
    } else {
        command = {"qemu-system-aarch64", "-M", "virt", "-cpu", "cortex-a53", "-accel",
                   "tcg,thread=multi", "-smp", std::to_string(cores_), "-m", "1536"};
    }
    // With panic=-1 the kernel reboots at once on a panic, and -no-reboot turns that into qemu's
    // exit, which the wait below sees long before its 300 seconds are over. wait=off lets the
    // machine start before the host has connected. The virtconsole is the /dev/hvc0 that init.sh
    // reads, joined to agent.sock.
    const std::vector<std::string> rest = {
        "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
        "-kernel", kernel, "-initrd", initrd,
        "-append",
        "root=rootfs rootfstype=9p rootflags=trans=virtio,version=9p2000.L,msize=262144,cache=loose "
        "ro init=/sbin/ostrel-vm-init console=" + std::string(arch == "amd64" ? "ttyS0" : "ttyAMA0") +
            " quiet vt.global_cursor_default=0 panic=-1",
        "-virtfs", "local,path=" + root + ",mount_tag=rootfs,security_model=none,readonly=on",
        "-virtfs", "local,path=" + session + ",mount_tag=session,security_model=none",
        "-device", gpu, "-device", "virtio-keyboard-pci", "-device", "virtio-tablet-pci",
        "-device", "virtio-serial-pci",
        "-chardev", "socket,id=agent,path=" + session + "/agent.sock,server=on,wait=off",
        "-device", "virtconsole,chardev=agent",
        "-serial", "file:" + session + "/console.log",
        "-qmp", "unix:" + session + "/qmp.sock,server=on,wait=off"};
    command.insert(command.end(), rest.begin(), rest.end());
    const int log = open((session + "/qemu.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) throw std::system_error(errno, std::generic_category(), "qemu.log");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    try {
        qemu_.emplace(command, environment, log);
    } catch (...) {
        // The host's descriptor is closed on both paths; later messages read the log by its path.
        close(log);
        throw;
    }
    close(log);
    if (!connectTo(session + "/qmp.sock", &qmp_, 60) || !connectTo(session + "/agent.sock", &agent_, 60)) {
        problem_ = "qemu did not open its sockets: " + readWhole(session + "/qemu.log");
        return false;
    }
    // QMP takes no other command before this one. The greeting qemu sends first holds neither
    // "return" nor "error", so ask() passes over it.
    if (ask("{\"execute\":\"qmp_capabilities\"}").find("\"return\"") == std::string::npos) {
        problem_ = "qemu's monitor did not answer";
        return false;
    }
    // Also stops when qemu has ended, so a failed start does not use up the whole wait; that is
    // why the file is looked for again afterwards.
    const bool ready = waitUntil(bootPatience, [&] {
        return fs::exists(session + "/ready") || qemu_->waitExit(0).has_value();
    });
    if (!ready || !fs::exists(session + "/ready")) {
        problem_ = "the machine did not come up (" + qemu_->state() + "); its console:\n" + console() +
                   "\nqemu: " + readWhole(session + "/qemu.log");
        return false;
    }
    return true;
}

// Sends one command and waits for its answer. An error answer is returned like any other, so
// callers look for "return". The result is empty without a connection, when qemu closes it, or
// after 120 seconds.
std::string VirtualMachine::ask(const std::string& command) {
    if (qmp_ < 0 || !sendAll(qmp_, command + "\n")) return "";
    // Lines until the answer; the events qemu sends meanwhile are not it.
    std::string buffer;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        size_t end;
        // One read may bring several lines or part of one; only whole lines are looked at, and the
        // rest stays for the next read.
        while ((end = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line.find("\"return\"") != std::string::npos || line.find("\"error\"") != std::string::npos) {
                return line;
            }
        }
        if (std::chrono::steady_clock::now() > giveUp) return "";
        pollfd ready = {qmp_, POLLIN, 0};
        // Wakes at least about once a second, so the time limit above is checked even when qemu
        // sends nothing.
        if (poll(&ready, 1, 1000) <= 0) continue;
        char chunk[4096];
        const ssize_t count = read(qmp_, chunk, sizeof chunk);
        if (count <= 0) return "";
        buffer.append(chunk, static_cast<size_t>(count));
    }
}

// The same name may be used again: files are overwritten. A name of case1 gives
// /run/session/case1/ostrel, the machine's path and not the host's.
std::string VirtualMachine::placeProgram(const std::string& name, const std::optional<Picture>& base,
                                         const std::optional<Picture>& overlay) {
    const fs::path built = OSTREL_PROGRAM;
    const std::string folder = session_.path() + "/" + name;
    fs::create_directories(folder + "/kms");
    fs::copy_file(built, folder + "/ostrel", fs::copy_options::overwrite_existing);
    fs::copy_file(built.parent_path() / "kms/ostrel-kms.so", folder + "/kms/ostrel-kms.so",
                  fs::copy_options::overwrite_existing);
    // Removed first, so that a picture left out this time does not remain from an earlier call
    // with this name.
    fs::remove(folder + "/vurn.tga");
    fs::remove(folder + "/rockchecker.tga");
    if (base) writeFile(folder + "/vurn.tga", encodeTga(*base));
    if (overlay) writeFile(folder + "/rockchecker.tga", encodeTga(*overlay));
    // The machine sees the host's modes (security_model=none), so a strict umask here would shut
    // out the other user there.
    chmod(folder.c_str(), 0755);
    chmod((folder + "/kms").c_str(), 0755);
    return std::string(guestSession) + "/" + name + "/ostrel";
}

// Goes to the top of the session folder, so a second tool with the same file name replaces the
// first. The copy keeps its permission bits and can be run.
std::string VirtualMachine::placeTool(const std::string& builtTool) {
    const std::string name = fs::path(builtTool).filename().string();
    fs::copy_file(builtTool, session_.path() + "/" + name, fs::copy_options::overwrite_existing);
    return std::string(guestSession) + "/" + name;
}

// Returns once the number is sent, not once the command runs. Numbers begin at 1 and are not used
// twice, so each job has its own files.
std::unique_ptr<GuestCommand> VirtualMachine::start(const std::string& commandLine) {
    const int id = ++jobs_;
    std::string script;
    // The sanitizers' settings this test runs with; the leak suppressions go along.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        if (value != nullptr) script += std::string("export ") + name + "=" + quoted(value) + "\n";
    }
    // Only whether this is set counts. Its value is not passed on; the script names the copied
    // suppressions by their path in the machine.
    if (std::getenv("LSAN_OPTIONS") != nullptr) {
        fs::copy_file(fs::path(OSTREL_SOURCE_DIR) / "tests/lsan.supp", session_.path() + "/lsan.supp",
                      fs::copy_options::overwrite_existing);
        script += std::string("export LSAN_OPTIONS=suppressions=") + guestSession +
                  "/lsan.supp:print_suppressions=0\n";
    }
    // The command line comes last, so its exit code is the script's and ends up in the .rc file.
    script += "export XDG_CACHE_HOME=/tmp/cache\n" + commandLine + "\n";
    writeWhole(session_.path() + "/jobs/" + std::to_string(id) + ".sh", script);
    // This makes ok() false from here on, though a command is still returned; its waits then run
    // to their time limit.
    if (!sendAll(agent_, std::to_string(id) + "\n")) problem_ = "the machine's console is gone";
    return std::unique_ptr<GuestCommand>(new GuestCommand(this, id));
}

// When the time is up the command is left running, and the output is what it had written by then.
std::optional<int> VirtualMachine::run(const std::string& commandLine, double seconds, std::string* output) {
    std::unique_ptr<GuestCommand> command = start(commandLine);
    const std::optional<int> code = command->waitExit(seconds);
    if (output != nullptr) *output = command->output();
    return code;
}

std::optional<Screenshot> VirtualMachine::screen() {
    const std::string path = session_.path() + "/screen.ppm";
    // Without this, a picture from an earlier call could be taken for the new one.
    fs::remove(path);
    const std::string answer =
        ask("{\"execute\":\"screendump\",\"arguments\":{\"filename\":\"" + path + "\"}}");
    if (answer.find("\"return\"") == std::string::npos) return std::nullopt;
    const std::string data = readWhole(path);
    // P6, width, height, 255, one white-space byte, then RGB rows top first.
    std::istringstream header(data);
    std::string magic;
    int width = 0, height = 0, most = 0;
    header >> magic >> width >> height >> most;
    // tellg() stands on the white-space byte after 255. For a header of "P6", "1024 768" and "255"
    // on lines of their own that is 15, so the pixels start at 16.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    // Also catches a header that could not be read, since the numbers then stay 0, and a file
    // shorter than its size says, which the loop below would read past.
    if (magic != "P6" || most != 255 || width <= 0 || height <= 0 ||
        data.size() < start + static_cast<size_t>(width) * height * 3) {
        return std::nullopt;
    }
    Screenshot shot;
    shot.width = width;
    shot.height = height;
    shot.rgb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < shot.rgb.size(); ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + start + i * 3;
        shot.rgb[i] = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    return shot;
}

// Takes JSON objects with commas between them and no brackets. True means that qemu accepted them,
// not that the program has reacted.
bool VirtualMachine::inputEvents(const std::string& events) {
    return ask("{\"execute\":\"input-send-event\",\"arguments\":{\"events\":[" + events + "]}}")
               .find("\"return\"") != std::string::npos;
}

bool VirtualMachine::tap(int x, int y) {
    // The tablet's axes run from 0 to 32767 over the screen; libinput gives pixel
    // value * size / 32768, so the value for a pixel's middle is this.
    const long ax = (2L * x + 1) * 32768 / (2L * width_);
    const long ay = (2L * y + 1) * 32768 / (2L * height_);
    // The place goes in a command before the press, so the button goes down where the pointer
    // already is. The first refused command ends the tap.
    return inputEvents("{\"type\":\"abs\",\"data\":{\"axis\":\"x\",\"value\":" + std::to_string(ax) + "}},"
                       "{\"type\":\"abs\",\"data\":{\"axis\":\"y\",\"value\":" + std::to_string(ay) + "}}") &&
           inputEvents("{\"type\":\"btn\",\"data\":{\"down\":true,\"button\":\"left\"}}") &&
           inputEvents("{\"type\":\"btn\",\"data\":{\"down\":false,\"button\":\"left\"}}");
}

bool VirtualMachine::key(const std::string& name) {
    // Keys held together are named with "-" between them, as qemu's monitor names them.
    std::string keys, rest = name;
    // Cuts the name at each dash: "ctrl-alt-f2" becomes three key codes in one send-key, which
    // qemu holds down together.
    while (!rest.empty()) {
        const size_t end = rest.find('-');
        if (!keys.empty()) keys += ",";
        keys += "{\"type\":\"qcode\",\"data\":\"" + rest.substr(0, end) + "\"}";
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    return ask("{\"execute\":\"send-key\",\"arguments\":{\"keys\":[" + keys + "]}}").find("\"return\"") !=
           std::string::npos;
}
