#include "platform/monitor/monitor_client.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/cp437_utf8.h"
#include "common/key_decoder.h"
#include "platform/clock.h"
#include "platform/console/renderer.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_modes.h"
#include "platform/console/text_screen.h"
#include "platform/machine.h"
#include "platform/monitor/monitor_key.h"
#include "platform/monitor/monitor_protocol.h"
#include "platform/monitor/socket_path.h"
#include "platform/os/process.h"

namespace platform::monitor {

namespace {

namespace terminal = console::terminal;

constexpr int kFailed = 1;
constexpr int kDone = 0;
// How long --list waits for each node's answer.
constexpr int kInfoWaitMs = 1000;
constexpr std::size_t kReadBytes = 8192;
// The row below the 80 x 25 screen that shows the help line, when the terminal has it.
constexpr int kHelpRow = TextScreen::kRows + 1;
// The cursor, its colours included, kept while the help line is drawn (DECSC, DECRC).
constexpr std::string_view kSaveCursor = "\0337";
constexpr std::string_view kRestoreCursor = "\0338";

// A setting the environment holds, empty when unset.
std::string Setting(const char* name) { return GetEnv(name); }

std::string DefaultFolder() { return DefaultSocketFolder(Setting("XDG_RUNTIME_DIR"), geteuid()); }

// The runtime folder of the telnet node's service units, where telnet-node puts the
// sockets of the nodes it runs as a service.
constexpr const char* kServiceRuntimeFolder = "/run/vorlask-telnet";

// The canonical form of a folder; empty when it does not exist.
std::string RealFolder(const std::string& folder) {
  char real[PATH_MAX];
  return realpath(folder.c_str(), real) == nullptr ? std::string() : std::string(real);
}

// The folders --list looks in: the one VORLASK_MONITOR_DIR names, else
// $XDG_RUNTIME_DIR/vorlask, /tmp/vorlask-<uid> and the service's runtime folder,
// each once however it is reached, and only those that exist.
std::vector<std::string> ListFolders() {
  const std::string named = Setting("VORLASK_MONITOR_DIR");
  std::vector<std::string> candidates;
  if (!named.empty()) {
    candidates.emplace_back(named);
  } else {
    candidates = {DefaultFolder(), DefaultSocketFolder({}, geteuid()), kServiceRuntimeFolder};
  }
  std::vector<std::string> folders;
  for (const std::string& candidate : candidates) {
    const std::string real = RealFolder(candidate);
    if (!real.empty() && std::find(folders.begin(), folders.end(), real) == folders.end()) folders.push_back(real);
  }
  return folders;
}

// The candidate folders as the "nothing found" line names them.
std::string FolderNames() {
  const std::string named = Setting("VORLASK_MONITOR_DIR");
  if (!named.empty()) return std::string(named);
  return DefaultFolder() + ", " + DefaultSocketFolder({}, geteuid()) + " or " + kServiceRuntimeFolder;
}

// The socket a --monitor argument names: a node number or a path.
std::string TargetPath(std::string_view target) {
  // Three digits at most, so the conversion cannot overflow: "12" is node 12, while "1234" and
  // "./12" are taken as paths.
  const bool number = !target.empty() && target.size() <= 3 &&
                      std::all_of(target.begin(), target.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number) return NodeSocketPath(DefaultFolder(), static_cast<unsigned>(std::atoi(std::string(target).c_str())));
  return std::string(target);
}

// Sends to the node; a node that has closed (a refusal) raises no SIGPIPE, and what it
// sent before closing is still read.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (w > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(w));
    } else if (!(w < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

void ErrorLine(const std::string& line) { os::WriteAll(STDERR_FILENO, "vorlask --monitor: " + line + "\n"); }

// The proof the node asks first: the key beside its socket. False when it cannot
// be read (errno set).
bool AppendProof(std::string& out, const std::string& socket_path) {
  std::string key;
  if (!ReadKeyFile(KeyPathFor(socket_path), key)) return false;
  AppendMessage(out, MessageType::kProof, key);
  return true;
}

// The monitor's whole run: the node's screen copied into a model the renderer draws,
// the keys typed here sent on.
class Monitor {
 public:
  // proof: the key's message, or empty with key_problem saying why it is missing.
  Monitor(int socket, std::string proof, std::string key_problem)
      : socket_(socket),
        proof_(std::move(proof)),
        key_problem_(std::move(key_problem)),
        decoder_(console::LocalTerminalKeys()) {}

  int Run();

 private:
  void Begin();
  int Finish(std::string_view line, int code);
  bool OnTerminalBytes(const std::uint8_t* bytes, std::size_t count);
  void SendKeys();
  // Handles one message; false when the session is over for this monitor.
  bool OnMessage(MessageType type, std::string_view payload);
  void Draw();
  void HelpLine();
  void CheckSize();
  bool TooSmall() const;
  void SizeNote();

  int socket_;
  std::string proof_;  // the key's message, sent before the attach
  std::string key_problem_;
  common::KeyDecoder decoder_;
  SystemClock clock_;
  console::Renderer renderer_;
  TextScreen screen_;
  Decoder messages_;
  NodeInfo info_;
  bool attached_ = false;  // the node has answered with its info
  bool raw_ = false;
  bool began_ = false;
  bool size_noted_ = false;  // the size note stands in place of the screen
  std::string end_line_;
  int end_code_ = kDone;
};

// Called once, on the first info message, so that a refused attach leaves the terminal as it was.
void Monitor::Begin() {
  terminal::InstallTerminalSignals();
  raw_ = terminal::EnterRawMode(STDIN_FILENO);
  CheckSize();
  began_ = true;
}

void Monitor::CheckSize() {
  int columns = TextScreen::kColumns, rows = TextScreen::kRows;
  terminal::WindowSize(STDOUT_FILENO, columns, rows);
  if (columns == renderer_.Columns() && rows == renderer_.Rows() && began_) return;
  renderer_.SetSize(columns, rows);
  SizeNote();
}

// Whether the terminal is too small for the node's 80 x 25 screen.
bool Monitor::TooSmall() const {
  return renderer_.Columns() < TextScreen::kColumns || renderer_.Rows() < TextScreen::kRows;
}

// In a terminal too small for the screen: the size it needs, in place of a corner
// of the screen, until a resize makes room (the whole screen is drawn again then).
void Monitor::SizeNote() {
  if (!TooSmall()) {
    if (size_noted_) {
      os::WriteAll(STDOUT_FILENO, "\x1b[0m\x1b[H\x1b[2J");
      renderer_.Invalidate();
    }
    size_noted_ = false;
    return;
  }
  os::WriteAll(STDOUT_FILENO, "\x1b[0m\x1b[H\x1b[2JThis terminal is " + std::to_string(renderer_.Columns()) + " x " +
                              std::to_string(renderer_.Rows()) + "; the monitor needs " +
                              std::to_string(TextScreen::kColumns) + " x " + std::to_string(kHelpRow) + "\r\n(" +
                              std::to_string(TextScreen::kColumns) + " x " + std::to_string(TextScreen::kRows) +
                              " without its help line). Resize it, or Ctrl-] detaches.\r\n");
  size_noted_ = true;
}

// The help line below the screen, drawn with the cursor and colours put back after.
void Monitor::HelpLine() {
  if (renderer_.Rows() < kHelpRow || TooSmall()) return;
  std::string line = std::string(kSaveCursor) + "\x1b[" + std::to_string(kHelpRow) + ";1H\x1b[0;7m Node " +
                     std::to_string(info_.node) +
                     (info_.role == Role::kTypist ? ": you type here." : ": watching, Ctrl-T takes over the typing.") +
                     " Ctrl-] detaches. \x1b[0m\x1b[K";
  line += kRestoreCursor;
  os::WriteAll(STDOUT_FILENO, line);
}

void Monitor::Draw() {
  if (terminal::TakeResized()) CheckSize();
  if (terminal::TakeContinued() && raw_) {
    terminal::EnterRawMode(STDIN_FILENO);
    renderer_.Invalidate();
  }
  if (TooSmall()) return;
  const std::string_view frame = renderer_.Frame(screen_);
  if (frame.empty()) return;
  os::WriteAll(STDOUT_FILENO, frame);
  HelpLine();
}

int Monitor::Finish(std::string_view line, int code) {
  if (began_) {
    if (renderer_.DrawnSomething()) os::WriteAll(STDOUT_FILENO, renderer_.Ending(screen_));
    if (raw_) terminal::RestoreModes();
  }
  if (!line.empty()) {
    if (code == kDone) {
      os::WriteAll(STDOUT_FILENO, "\x1b[K" + std::string(line) + "\r\n");
    } else {
      ErrorLine(std::string(line));
    }
  }
  return code;
}

bool Monitor::OnMessage(MessageType type, std::string_view payload) {
  switch (type) {
    case MessageType::kInfo: {
      NodeInfo info;
      if (!ParseInfo(payload, info)) break;
      const bool first = !attached_;
      info_ = info;
      attached_ = true;
      if (first) Begin();
      HelpLine();
      break;
    }
    case MessageType::kScreen: {
      ScreenImage image;
      if (!attached_ || !ParseScreen(payload, image)) break;
      std::copy(image.video.begin(), image.video.end(), screen_.VideoMemory());
      screen_.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
      screen_.GotoXY(image.cursor_column, image.cursor_row);
      screen_.SetCursorShape(static_cast<std::uint8_t>(image.cursor_shape >> 8),
                             static_cast<std::uint8_t>(image.cursor_shape & 0xFF));
      Draw();
      break;
    }
    case MessageType::kBell:
      if (!attached_) break;
      renderer_.QueueBell();
      Draw();
      break;
    case MessageType::kEnd:
      end_line_.assign(payload);
      end_code_ = attached_ ? kDone : kFailed;  // before attaching: a refusal
      if (!attached_ && !key_problem_.empty()) end_line_ += " (" + key_problem_ + ")";
      return false;
    default:
      break;
  }
  return true;
}

// The terminal's bytes: Ctrl-] detaches, Ctrl-T takes over while watching, every
// other byte goes through the key decoder as the local terminal's do. False to detach.
bool Monitor::OnTerminalBytes(const std::uint8_t* bytes, std::size_t count) {
  // Bytes are fed in runs between control keys, and the extra pass at i == count feeds the last
  // run. For "ab" and then Ctrl-], the run of two is fed and sent before the detach, so nothing
  // typed ahead of it is lost. For a typist Ctrl-T is no control and stays in the run as a key.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    const bool control =
        i < count && (bytes[i] == kDetachKey || (bytes[i] == kTakeOverKey && info_.role == Role::kWatcher));
    if (i < count && !control) continue;
    if (i > start) decoder_.Feed(bytes + start, i - start, clock_.SteadyMs());
    start = i + 1;
    if (i == count) break;
    SendKeys();
    if (bytes[i] == kDetachKey) return false;
    // The role does not change here; that waits for the node's next info message.
    std::string take;
    AppendMessage(take, MessageType::kTakeOver);
    SendAll(socket_, take);
  }
  SendKeys();
  return true;
}

// The decoded keys to the node, which takes them from its typist only.
void Monitor::SendKeys() {
  if (decoder_.Pending()) decoder_.Tick(clock_.SteadyMs());
  std::string keys;
  while (decoder_.HasKey()) keys += static_cast<char>(decoder_.TakeKey());
  // The decoder is emptied before the role is checked, so keys typed while watching are discarded
  // and do not reach the node after a later takeover.
  if (keys.empty() || info_.role != Role::kTypist) return;
  std::string out;
  // A long paste is cut into messages of at most kKeysPayload bytes, in typing order.
  for (std::size_t at = 0; at < keys.size(); at += kKeysPayload) {
    AppendMessage(out, MessageType::kKeys, std::string_view(keys).substr(at, kKeysPayload));
  }
  SendAll(socket_, out);
}

int Monitor::Run() {
  std::string attach = proof_;
  AppendMessage(attach, MessageType::kAttach);
  SendAll(socket_, attach);  // a refusal may close first: its reason is read below
  std::uint8_t buffer[kReadBytes];
  for (;;) {
    pollfd entries[2] = {{socket_, POLLIN, 0}, {attached_ ? STDIN_FILENO : -1, POLLIN, 0}};
    const int due = decoder_.MsUntilDue(clock_.SteadyMs());
    const int ready = poll(entries, 2, due >= 0 ? due : -1);
    if (ready < 0 && errno != EINTR) return Finish(std::strerror(errno), kFailed);
    if (attached_ && terminal::TakeResized()) {
      CheckSize();
      Draw();
    }
    if (decoder_.Pending()) SendKeys();
    if (ready <= 0) continue;
    if (entries[0].revents != 0) {
      const ssize_t n = read(socket_, buffer, sizeof buffer);
      if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) {
        if (!attached_) return Finish("the node closed the connection", kFailed);
        return Finish("Node " + std::to_string(info_.node) + " has gone.", kDone);
      }
      std::size_t used = 0;
      while (n > 0 && used < static_cast<std::size_t>(n)) {
        used += messages_.Feed(buffer + used, static_cast<std::size_t>(n) - used);
        if (!messages_.Ready()) continue;
        const bool go_on = OnMessage(messages_.Type(), messages_.Payload());
        messages_.Take();
        if (!go_on) return Finish(end_line_, end_code_);
      }
    }
    if (entries[1].revents & POLLIN) {
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n == 0) return Finish("Detached from node " + std::to_string(info_.node) + ".", kDone);
      if (n > 0 && !OnTerminalBytes(buffer, static_cast<std::size_t>(n))) {
        return Finish("Detached from node " + std::to_string(info_.node) + "; its session goes on.", kDone);
      }
    } else if (entries[1].revents & (POLLHUP | POLLERR)) {
      return Finish("Detached from node " + std::to_string(info_.node) + ".", kDone);
    }
  }
}

// One node's info, asked on its socket; false for a stale socket or a refusal.
bool AskInfo(const std::string& path, NodeInfo& info) {
  std::string ask;
  if (!AppendProof(ask, path)) return false;
  const int fd = ConnectTo(path);
  if (fd < 0) return false;
  AppendMessage(ask, MessageType::kInfoRequest);
  bool answered = false;
  if (SendAll(fd, ask)) {
    Decoder decoder;
    SystemClock clock;
    const std::uint64_t until = clock.SteadyMs() + kInfoWaitMs;
    std::uint8_t buffer[512];
    while (!answered) {
      const std::uint64_t now = clock.SteadyMs();
      if (now >= until) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(until - now)) <= 0) continue;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      std::size_t used = 0;
      while (used < static_cast<std::size_t>(n) && !answered) {
        used += decoder.Feed(buffer + used, static_cast<std::size_t>(n) - used);
        if (!decoder.Ready()) continue;
        if (decoder.Type() == MessageType::kEnd) used = static_cast<std::size_t>(n);  // refused
        if (decoder.Type() == MessageType::kInfo) answered = ParseInfo(decoder.Payload(), info);
        decoder.Take();
      }
      if (decoder.Ready()) break;
    }
  }
  close(fd);
  return answered;
}

// Minutes and seconds, as the idle column shows them.
std::string MinutesSeconds(std::uint32_t seconds) {
  const std::string s = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (s.size() < 2 ? "0" : "") + s;
}

// Appends text and blanks up to width columns (a CP437 name as UTF-8, one column a byte).
void AppendColumn(std::string& out, std::string_view text, std::size_t width, bool cp437 = false) {
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!cp437 || b < 0x80) {
      out += c;
    } else {
      std::uint8_t utf8[3];
      out.append(reinterpret_cast<const char*>(utf8), common::Cp437ToUtf8(b, utf8));
    }
  }
  if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

int RunMonitor(std::string_view target) {
  const std::string path = TargetPath(target);
  const int fd = ConnectTo(path);
  if (fd < 0) {
    const bool stale = errno == ECONNREFUSED;
    ErrorLine(path + ": " + (stale ? std::string("no node listens there") : std::strerror(errno)));
    return kFailed;
  }
  // Without the key the node refuses, and its reason (another user, say) is the one
  // shown, with why the key was missing.
  std::string proof, key_problem;
  if (!AppendProof(proof, path)) key_problem = KeyPathFor(path) + ": " + std::strerror(errno);
  Monitor monitor(fd, std::move(proof), std::move(key_problem));
  const int code = monitor.Run();
  close(fd);
  return code;
}

namespace {

// The running nodes whose sockets lie in folder, each with its socket's path.
void ListFolder(const std::string& folder, std::vector<std::pair<NodeInfo, std::string>>& nodes) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.rfind("node", 0) != 0 || name.size() < 9 || name.substr(name.size() - 5) != ".sock") continue;
    const std::string path = folder + "/" + std::string(name);
    NodeInfo info;
    if (AskInfo(path, info)) nodes.emplace_back(info, path);
  }
  closedir(dir);
}

}  // namespace

int RunList() {
  std::vector<std::pair<NodeInfo, std::string>> nodes;
  for (const std::string& folder : ListFolders()) ListFolder(folder, nodes);
  if (nodes.empty()) {
    os::WriteAll(STDOUT_FILENO, "No running nodes in " + FolderNames() + ".\n");
    return kDone;
  }
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first.node < b.first.node; });
  std::string out = "Node  Caller                    Left   Idle  Socket\n";
  for (const auto& [info, path] : nodes) {
    AppendColumn(out, std::to_string(info.node), 6);
    AppendColumn(out, std::string_view(info.caller).substr(0, 25), 26, true);
    AppendColumn(out, std::to_string(info.minutes_left), 7);
    AppendColumn(out, MinutesSeconds(info.idle_seconds), 6);
    out += path;
    out += '\n';
  }
  os::WriteAll(STDOUT_FILENO, out);
  return kDone;
}

}  // namespace platform::monitor
