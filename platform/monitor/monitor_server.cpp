#include "platform/monitor/monitor_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "platform/console/console_watcher.h"
#include "platform/console/local_console.h"
#include "platform/console/text_screen.h"
#include "platform/console/terminal_modes.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/monitor/monitor_key.h"
#include "platform/monitor/monitor_protocol.h"
#include "platform/monitor/socket_path.h"
#include "platform/process_state.h"

namespace platform::monitor {

namespace {

// Keys from the typist held for the local keyboard; a message that does not fit is dropped.
constexpr std::size_t kKeyBytes = 64;
// Bytes read from a connection per look, and the most looks per service.
constexpr std::size_t kReadBytes = 512;
constexpr int kReadsPerService = 8;
// At the end, the reason line is waited out this long per reader.
constexpr int kEndWaitMs = 200;

// One connection: a reader that has asked for info, or one attached to watch.
struct Connection {
  int fd = -1;
  Decoder decoder;
  std::string out;                                 // bytes not yet taken by the socket
  Role role = Role::kNone;                         // kNone until it attaches
  bool proven = false;                             // it has sent the socket's key
  std::uint64_t came_ms = 0;                       // when it was taken in
  std::uint64_t stalled_since = 0;                 // when out last became non-empty
  std::uint64_t sent_changes = ~std::uint64_t{0};  // the screen's change count last sent
  bool bell = false;
  bool gone = false;
};

struct Server {
  ~Server() {
    for (auto& c : connections) close(c->fd);
    if (listen_fd >= 0) close(listen_fd);
  }
  int listen_fd = -1;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::string key;  // what a reader must send first; never logged or shown
  std::string key_path;
  dev_t key_device = 0;
  ino_t key_inode = 0;
  NodeInfo info;
  std::uint64_t described_ms = 0;  // when info's idle seconds were counted
  std::vector<std::unique_ptr<Connection>> connections;
  std::deque<std::uint8_t> keys;
  std::uint64_t last_frame_ms = 0;
  std::string frame;  // the latest screen message, shared by all readers
  std::uint64_t frame_changes = ~std::uint64_t{0};
  bool frame_due = false;             // a changed screen waits for the pace
  std::uint64_t last_service_ms = 0;  // the last look at everything, for the key tests' pace
};

Server* TheServer() { return static_cast<Server*>(State().monitor.server.get()); }

std::string Setting(const char* name) { return GetEnv(name); }

// Sends what the connection's backlog holds, without waiting; a socket error ends it.
void Push(Connection& c, std::uint64_t now) {
  while (!c.out.empty()) {
    const ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      c.out.erase(0, static_cast<std::size_t>(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (c.stalled_since == 0) c.stalled_since = now ? now : 1;
      return;
    }
    c.gone = true;
    return;
  }
  c.stalled_since = 0;
}

void SendInfo(Server& s, Connection& c, std::uint64_t now) {
  NodeInfo info = s.info;
  info.role = c.role;
  // An idle node describes itself only when it wakes, once a minute: its idle
  // seconds run on from then.
  if (s.described_ms != 0 && now > s.described_ms) {
    info.idle_seconds += static_cast<std::uint32_t>((now - s.described_ms) / 1000);
  }
  AppendInfo(c.out, info);
  Push(c, now);
}

// The first attached reader left waiting becomes the typist when nobody types.
void EnsureTypist(Server& s, std::uint64_t now) {
  for (auto& c : s.connections) {
    if (!c->gone && c->role == Role::kTypist) return;
  }
  for (auto& c : s.connections) {
    if (c->gone || c->role != Role::kWatcher) continue;
    c->role = Role::kTypist;
    SendInfo(s, *c, now);
    return;
  }
}

void TakeKeys(Server& s, std::string_view keys) {
  if (s.keys.size() + keys.size() > kKeyBytes) return;
  for (char k : keys) s.keys.push_back(static_cast<std::uint8_t>(k));
  State().monitor.keys_waiting = !s.keys.empty();
}

// The reason line to a reader, which is then dropped.
void Refuse(Connection& c, const std::string& reason, std::uint64_t now) {
  AppendMessage(c.out, MessageType::kEnd, reason);
  Push(c, now);
  c.gone = true;
}

// A reader's first message must be the key: anything else, a wrong key included,
// gets the refusal and nothing of the node.
void OnFirstMessage(Server& s, Connection& c, MessageType type, std::string_view payload, std::uint64_t now) {
  if (type == MessageType::kProof && SameKey(payload, s.key)) {
    c.proven = true;
    return;
  }
  Refuse(c, "Node " + std::to_string(s.info.node) + " refuses a reader without its key.", now);
}

// Acts on one message from a reader.
void OnMessage(Server& s, Connection& c, MessageType type, std::string_view payload, std::uint64_t now) {
  if (!c.proven) {
    OnFirstMessage(s, c, type, payload, now);
    return;
  }
  switch (type) {
    case MessageType::kInfoRequest:
      SendInfo(s, c, now);
      break;
    case MessageType::kAttach:
      if (c.role != Role::kNone) break;
      c.role = Role::kWatcher;
      EnsureTypist(s, now);
      if (c.role == Role::kWatcher) SendInfo(s, c, now);
      c.sent_changes = ~std::uint64_t{0};  // the whole screen at once
      State().monitor.watched = true;
      break;
    case MessageType::kTakeOver:
      if (c.role != Role::kWatcher) break;
      for (auto& other : s.connections) {
        if (other->role == Role::kTypist) {
          other->role = Role::kWatcher;
          SendInfo(s, *other, now);
        }
      }
      c.role = Role::kTypist;
      SendInfo(s, c, now);
      break;
    case MessageType::kKeys:
      if (c.role == Role::kTypist) TakeKeys(s, payload);
      break;
    default:
      break;  // a node's message, or one this node does not know: ignored
  }
}

// Reads what the connection has sent, a bounded amount; its end ends it.
void ReadFrom(Server& s, Connection& c, std::uint64_t now) {
  std::uint8_t buffer[kReadBytes];
  for (int look = 0; look < kReadsPerService && !c.gone; ++look) {
    const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      c.gone = true;
      return;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::size_t used = 0;
    while (used < static_cast<std::size_t>(n) && !c.gone) {
      used += c.decoder.Feed(buffer + used, static_cast<std::size_t>(n) - used);
      if (!c.decoder.Ready()) continue;
      OnMessage(s, c, c.decoder.Type(), c.decoder.Payload(), now);
      c.decoder.Take();
    }
    if (static_cast<std::size_t>(n) < sizeof buffer) return;
  }
}

// Whether the peer may reach the node: the door's own user or root.
bool PeerAllowed(int fd, uid_t& peer) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  peer = cred.uid;
  return cred.uid == 0 || cred.uid == geteuid();
}

// Makes room for a newcomer by dropping the oldest reader that has not sent the key,
// so that connections which never prove themselves cannot keep the sysop out.
bool DropOldestUnproven(Server& s) {
  for (auto it = s.connections.begin(); it != s.connections.end(); ++it) {
    if ((*it)->proven) continue;
    close((*it)->fd);
    s.connections.erase(it);
    return true;
  }
  return false;
}

// Takes in every connection waiting; a stranger gets the reason and is closed.
void AcceptAll(Server& s, std::uint64_t now) {
  for (;;) {
    const int fd = accept4(s.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    uid_t peer = 0;
    std::string refusal;
    if (!PeerAllowed(fd, peer)) {
      refusal = "Node " + std::to_string(s.info.node) + " refuses user " + std::to_string(peer) +
                ": only its own user (" + std::to_string(geteuid()) + ") or root may watch it.";
    } else if (s.connections.size() >= kMostConnections && !DropOldestUnproven(s)) {
      refusal = "Node " + std::to_string(s.info.node) + " has as many watchers as it serves.";
    }
    if (!refusal.empty()) {
      std::string end;
      AppendMessage(end, MessageType::kEnd, refusal);
      [[maybe_unused]] const ssize_t w = send(fd, end.data(), end.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      close(fd);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->came_ms = now;
    s.connections.push_back(std::move(c));
  }
}

// The screen message of the local screen now, made once per change.
const std::string& CurrentFrame(Server& s) {
  const TextScreen& screen = Screen();
  if (screen.ChangeCount() == s.frame_changes && !s.frame.empty()) return s.frame;
  ScreenImage image;
  std::copy_n(screen.VideoMemory(), kVideoBytes, image.video.begin());
  image.cursor_column = static_cast<std::uint8_t>(screen.ScreenCursorColumn());
  image.cursor_row = static_cast<std::uint8_t>(screen.ScreenCursorRow());
  image.cursor_shape = screen.CursorShape();
  s.frame.clear();
  AppendScreen(s.frame, image);
  s.frame_changes = screen.ChangeCount();
  return s.frame;
}

// The latest screen to every attached reader whose backlog has drained; one whose
// backlog has not for kStallLimitMs is dropped.
void SendFrames(Server& s, std::uint64_t now, bool paced = true) {
  const std::uint64_t changes = Screen().ChangeCount();
  s.frame_due = false;
  if (paced && s.last_frame_ms != 0 && now - s.last_frame_ms < kFrameIntervalMs) {
    for (auto& c : s.connections) s.frame_due |= c->role != Role::kNone && (c->sent_changes != changes || c->bell);
    return;  // the pace: the next key test or the idle release's shortened wait sends it
  }
  bool sent = false;
  for (auto& c : s.connections) {
    if (c->gone || c->role == Role::kNone) continue;
    Push(*c, now);
    if (!c->out.empty()) {
      if (c->stalled_since != 0 && now - c->stalled_since > kStallLimitMs) c->gone = true;
      continue;  // skips this frame; a later one has the latest screen
    }
    if (c->sent_changes == changes && !c->bell) continue;
    c->out = CurrentFrame(s);
    if (c->bell) AppendMessage(c->out, MessageType::kBell);
    c->bell = false;
    c->sent_changes = changes;
    Push(*c, now);
    sent = true;
  }
  if (sent) s.last_frame_ms = now;
}

// Drops the connections that ended, handing the typing on.
void DropGone(Server& s, std::uint64_t now) {
  const auto gone = [](const std::unique_ptr<Connection>& c) {
    if (c->gone) close(c->fd);
    return c->gone;
  };
  const std::size_t before = s.connections.size();
  s.connections.erase(std::remove_if(s.connections.begin(), s.connections.end(), gone), s.connections.end());
  if (s.connections.size() != before) EnsureTypist(s, now);
  bool watched = false;
  for (auto& c : s.connections) watched |= c->role != Role::kNone;
  State().monitor.watched = watched;
}

// The file's device and inode, to tell later whether it is still ours.
void Identify(const std::string& path, dev_t& device, ino_t& inode) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    device = st.st_dev;
    inode = st.st_ino;
  }
}

// Removes path when it is still the file identified (a later node may have replaced it).
void RemoveIfOurs(const std::string& path, dev_t device, ino_t inode) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) unlink(path.c_str());
}

// A fresh key written beside the socket; false with a message.
bool WriteKey(Server& s, std::string& error) {
  s.key_path = KeyPathFor(s.path);
  if (!MakeKey(s.key, error) || !WriteKeyFile(s.key_path, s.key, error)) return false;
  Identify(s.key_path, s.key_device, s.key_inode);
  return true;
}

// Tells the sysop when the programs the door starts could read the key: the jail
// lets them read the folder it lies in, so the key no longer keeps them out.
void NoteReadableKey(const Server& s) {
  const auto readable_holder = State().monitor.readable_holder;
  const std::string holder = readable_holder ? readable_holder(s.key_path) : std::string();
  if (holder.empty()) return;
  console::Notice("Monitor socket: its key lies in " + holder +
                  ", which the programs the door starts may read, so they could watch and type on this node; "
                  "give VORLASK_MONITOR a socket outside the drives.");
}

// The console's hooks: the upkeep and the looks at the socket, the bell, the typist's keys.
constexpr console::Watcher kConsoleWatcher{&Tend, &Service, &Bell, &KeyWaiting, &TakeKey};

}  // namespace

void AllowServing(std::string (*readable_holder)(const std::string& path)) {
  MonitorState& m = State().monitor;
  m.allowed = true;
  m.readable_holder = readable_holder;
}

void ServeNode(unsigned node) {
  MonitorState& m = State().monitor;
  if (!m.allowed || m.server) return;
  const SocketChoice choice = ChooseSocket(Setting("VORLASK_MONITOR"), Setting("XDG_RUNTIME_DIR"), geteuid(), node);
  if (choice.off) return;
  std::string error;
  if (!choice.folder.empty() && !PrepareSocketFolder(choice.folder, geteuid(), error)) {
    console::Notice("Monitor socket refused: " + error + "; this node runs without one.");
    return;
  }
  const int fd = ListenAt(choice.path, error);
  if (fd < 0) {
    console::Notice("Monitor socket refused: " + error + "; this node runs without one.");
    return;
  }
  auto server = std::make_shared<Server>();
  server->listen_fd = fd;
  server->path = choice.path;
  server->info.node = static_cast<std::uint8_t>(node);
  Identify(choice.path, server->device, server->inode);
  if (!WriteKey(*server, error)) {
    RemoveIfOurs(server->path, server->device, server->inode);
    console::Notice("Monitor socket refused: " + error + "; this node runs without one.");
    return;
  }
  NoteReadableKey(*server);
  m.signalled = console::terminal::SignalSocketInput(fd);
  m.server = std::move(server);
  console::Watch(&kConsoleWatcher);
  AddPlatformCleanup([node] { Close("Node " + std::to_string(node) + " has ended."); });
}

void DescribeSession(std::string_view caller, int minutes_left, std::uint32_t idle_seconds) {
  Server* s = TheServer();
  if (!s) return;
  s->info.caller.assign(caller.substr(0, kNameBytes));
  s->info.minutes_left = static_cast<std::int16_t>(std::clamp(minutes_left, -32768, 32767));
  s->info.idle_seconds = idle_seconds;
  s->described_ms = SystemTime().SteadyMs();
}

void Tend() {
  MonitorState& m = State().monitor;
  if (!m.server) return;
  ++m.tends;
  if (!m.watched) {
    // A connecting reader raises SIGIO; without the signal, a look now and then.
    if (m.signalled ? console::terminal::TakeSocketSignalled() : m.tends % kTendsPerAcceptCheck == 0) Service();
    return;
  }
  if (m.tends % kTendsPerFrameCheck != 0) return;
  if (SystemTime().SteadyMs() - TheServer()->last_service_ms >= kFrameIntervalMs) Service();
}

void Service() {
  Server* s = TheServer();
  if (!s) return;
  const std::uint64_t now = SystemTime().SteadyMs();
  s->last_service_ms = now;
  AcceptAll(*s, now);
  for (auto& c : s->connections) {
    ReadFrom(*s, *c, now);
    if (!c->proven && now - c->came_ms > kProofWaitMs) c->gone = true;
  }
  SendFrames(*s, now);
  DropGone(*s, now);
}

void ServeWatchers() {
  if (State().monitor.watched) Service();
}

std::size_t AddPollEntries(pollfd* entries, std::size_t room) {
  Server* s = TheServer();
  if (!s || room == 0) return 0;
  std::size_t n = 0;
  entries[n++] = {s->listen_fd, POLLIN, 0};
  for (auto& c : s->connections) {
    if (n == room) break;
    entries[n++] = {c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0};
  }
  return n;
}

void OnPollResult(const pollfd* entries, std::size_t count) {
  Server* s = TheServer();
  if (s && s->frame_due) {
    Service();
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (entries[i].revents != 0) {
      Service();
      return;
    }
  }
}

int WaitMs(int wait_ms) {
  Server* s = TheServer();
  if (!s || !s->frame_due) return wait_ms;
  const std::uint64_t since = SystemTime().SteadyMs() - s->last_frame_ms;
  const int due = since >= kFrameIntervalMs ? 0 : static_cast<int>(kFrameIntervalMs - since);
  return wait_ms < 0 ? due : std::min(wait_ms, due);
}

bool KeyWaiting() { return State().monitor.keys_waiting; }

std::uint8_t TakeKey() {
  Server* s = TheServer();
  if (!s || s->keys.empty()) return 0;
  const std::uint8_t k = s->keys.front();
  s->keys.pop_front();
  State().monitor.keys_waiting = !s->keys.empty();
  return k;
}

void Bell() {
  Server* s = TheServer();
  if (!s) return;
  for (auto& c : s->connections) c->bell = c->role != Role::kNone;
}

void Close(std::string_view reason) {
  Server* s = TheServer();
  if (!s) return;
  const std::uint64_t now = SystemTime().SteadyMs();
  SendFrames(*s, now, false);
  for (auto& c : s->connections) {
    if (c->gone) continue;
    AppendMessage(c->out, MessageType::kEnd, reason);
    for (int waited = 0; waited < kEndWaitMs && !c->out.empty() && !c->gone; waited += 10) {
      Push(*c, now);
      if (c->out.empty() || c->gone) break;
      pollfd p{c->fd, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
  RemoveIfOurs(s->path, s->device, s->inode);
  RemoveIfOurs(s->key_path, s->key_device, s->key_inode);
  console::Watch(nullptr);
  State().monitor = MonitorState();
}

}  // namespace platform::monitor
