#pragma once

// The sanitizer's leak check, run at the end of main while no thread is starting or ending.
//
// Left to itself the check runs in exit(), after the static destructors. Those end threads of Qt's
// that only wait for a "finished" flag, not for the thread itself (the global QThreadPool's workers,
// which QImage conversions start, and the D-Bus connection thread); under load such a thread is
// still tearing down its stack and thread-local storage when the check stops the world and reads
// them, and the check dies at exit although every test passed. Here the pool's workers are ended
// first, and the check waits until the kernel lists no pool worker and the process's threads have
// held still for a moment; then it runs, before any destructor, and exit() does not run it again. Without a leak checker this does nothing.
void runLeakCheckAtRest();
