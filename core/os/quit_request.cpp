/*
 * Keeps the quit request in one atomic that steps from none to asked to taken and back, each step
 * a compare-and-swap that fails from any other state.
 */
#include "core/os/quit_request.h"

#include <atomic>

#include "core/os/process.h"

namespace zam::os {
namespace {

enum QuitState : int { kNoQuit, kQuitAsked, kQuitTaken };
std::atomic<int> quitState{kNoQuit};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler asks for the quit");

}  // namespace

bool quit::ask() {
  int none = kNoQuit;
  return quitState.compare_exchange_strong(none, kQuitAsked);
}

bool quit::pending() { return quitState.load() != kNoQuit; }

bool takeQuitRequest() {
  int asked = kQuitAsked;
  return quitState.compare_exchange_strong(asked, kQuitTaken);
}

void quitCarriedOut() {
  int taken = kQuitTaken;
  // A request still only asked is left as it is, so pending() stays true.
  quitState.compare_exchange_strong(taken, kNoQuit);
}

}  // namespace zam::os
