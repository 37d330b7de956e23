#include "platform/console/console_watcher.h"

#include "platform/process_state.h"

namespace platform::console {

void Watch(const Watcher* watcher) { State().console_watcher = watcher; }

void TendWatcher() {
  if (const Watcher* w = State().console_watcher) w->tend();
}

void LetWatcherLook() {
  if (const Watcher* w = State().console_watcher) w->look();
}

void RingWatcherBell() {
  if (const Watcher* w = State().console_watcher) w->bell();
}

bool WatcherKeyWaiting() {
  const Watcher* w = State().console_watcher;
  return w && w->key_waiting();
}

std::uint8_t TakeWatcherKey() {
  const Watcher* w = State().console_watcher;
  return w ? w->take_key() : 0;
}

}  // namespace platform::console
