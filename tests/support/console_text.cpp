// Gives the test machine's first virtual terminal back to the kernel, as a seat manager does when
// it ends in order, and shows it: the text mode, the kernel's own switching and keyboard. A seat
// manager that ends while another terminal shows leaves the first in graphics mode, still owned
// by the process it was, so that the kernel neither draws it nor switches to it by a key.
//   console_text
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "console_text: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

}  // namespace

int main() {
    const int terminal = open("/dev/tty1", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) fail("cannot open /dev/tty1");
    vt_mode automatic;
    std::memset(&automatic, 0, sizeof automatic);
    automatic.mode = VT_AUTO;
    if (ioctl(terminal, VT_SETMODE, &automatic) != 0) fail("VT_SETMODE");
    if (ioctl(terminal, KDSKBMODE, K_UNICODE) != 0) fail("KDSKBMODE");
    if (ioctl(terminal, VT_ACTIVATE, 1) != 0) fail("VT_ACTIVATE");
    if (ioctl(terminal, VT_WAITACTIVE, 1) != 0) fail("VT_WAITACTIVE");
    // Shown in text mode, the kernel draws the terminal's text again.
    if (ioctl(terminal, KDSETMODE, KD_TEXT) != 0) fail("KDSETMODE");
    close(terminal);
    std::puts("first terminal shown");
    return 0;
}
