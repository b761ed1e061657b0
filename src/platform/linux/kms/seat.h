// The seat the program's devices come from: a session's seat manager (seatd, or systemd-logind)
// through libseat where one runs, which hands the program the display and the input devices and
// takes them back while another virtual terminal is shown; else none, and the program opens the
// devices itself (as root, or as a user in the video and input groups).
#ifndef OSTREL_KMS_SEAT_H
#define OSTREL_KMS_SEAT_H

// Opens the session's seat where a seat manager runs, and waits (a bounded time) until the seat
// is the program's; false where there is none, or it would not give the seat.
bool openSeat();

// Whether the devices come from the seat manager.
bool onManagedSeat();

// Opens a device: through the seat manager on a managed seat, else by the program itself. The
// descriptor, or -errno.
int openDevice(const char* path, int flags);
void closeDevice(int device);

// What the toolkit does when the seat goes away (another virtual terminal is shown: it stops
// drawing and lets the input go) and when it comes back (it takes the display again).
void setSeatHandlers(void (*away)(), void (*back)());

// Whether the seat is the program's now; always true where no seat manager runs.
bool seatActive();

// How many times the seat has come back: what showed on the screen before is then gone, as
// another program may have set another mode meanwhile.
unsigned seatReturns();

// A device refused the program with that errno (a flip, a mode set): whether it is because the
// seat is going away. The seat manager takes the devices from the program first and says so
// after, so a call in between is refused (EACCES, EPERM); the word is waited for (a bounded time)
// and handled. False where no seat manager runs, or the refusal has another cause.
bool seatTakenAway(int error);

// Asks the seat manager to show that virtual terminal (Ctrl+Alt+F1 to F12, which the seat manager
// keeps from the kernel while the program has the seat); nothing where no seat manager runs.
void switchToTerminal(int terminal);

// The seat manager's descriptor for the loop to watch (-1 for none), and handling what it sent;
// a seat manager that ended while the seat was away is the toolkit's fatal error.
int seatDescriptor();
void handleSeat();

#endif
