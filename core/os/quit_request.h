#pragma once

// The window's request to quit, one state machine for every system: none; asked, by a signal or a
// console event; taken, by the window, which is closing for it. Lock-free, so that a signal
// handler or the console's handler thread may ask. The window's side is takeQuitRequest and
// quitCarriedOut (core/os/process.h).
namespace zam::os::quit {

// A request came. True for the first one; false while one is already asked or taken, and the
// caller then ends the process at once.
bool ask();
// Whether a request was asked or taken and the window has not closed for it yet.
bool pending();

}  // namespace zam::os::quit
