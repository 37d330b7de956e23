// What may watch the local console from outside it (the node's monitor socket):
// a hook set the watcher registers once it serves, which the console calls between
// key tests, while a local read waits and when the bell rings, and which joins the
// watcher's typist's keys to the local keyboard. With none registered, each call
// costs one load.
#pragma once

#include <cstdint>

namespace platform::console {

struct Watcher {
  // The upkeep between key tests (a frame may be due); cheap when nothing is.
  void (*tend)();
  // A local read waits: look at everything now.
  void (*look)();
  // The local bell rang.
  void (*bell)();
  // The typist's keys, as the local keyboard gives them.
  bool (*key_waiting)();
  std::uint8_t (*take_key)();
};

// Registers the watcher (a table that lives as long as the program); nullptr: none.
void Watch(const Watcher* watcher);

// The calls the console makes, each nothing without a watcher.
void TendWatcher();
void LetWatcherLook();
void RingWatcherBell();
bool WatcherKeyWaiting();
std::uint8_t TakeWatcherKey();

}  // namespace platform::console
