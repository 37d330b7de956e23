// Running a command line: its piped commands in order, each with its redirections.
// Programs run side by side joined by host pipes; an internal command's output that
// feeds a program is collected and written into the program's pipe once every
// program of the line has started, so no stage can wait on one not yet started.
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/os/process.h"
#include "vcmd/external.h"
#include "vcmd/internal_commands.h"
#include "vcmd/interpreter.h"
#include "vcmd/messages.h"
#include "vcmd/path_words.h"

namespace vcmd {

namespace dos = platform::dos;
namespace os = platform::os;

namespace {

enum class StageKind { kInternal, kProgram, kMissing };
// Where a stage's output goes, or where its input comes from.
enum class Flow { kConsole, kDescriptor, kNothing, kBuffer };

struct Stage {
  CommandSegment segment;
  CommandWord word;
  StageKind kind = StageKind::kMissing;
  CommandHandler handler = nullptr;
  std::string program;  // host path of a program
  Flow in = Flow::kConsole;
  Flow out = Flow::kConsole;
  int in_fd = -1;
  int out_fd = -1;
  int feed_fd = -1;    // write end of the next program's input, fed from buffer
  std::string buffer;  // an internal command's output for the next program
  int pid = -1;
  int code = 0;
};

// Where a redirection leads: NUL (nothing), CON (the console) or a file.
Flow DeviceFlow(const std::string& name) {
  switch (DeviceOf(name)) {
    case Device::kNul: return Flow::kNothing;
    case Device::kCon: return Flow::kConsole;
    default: return Flow::kDescriptor;
  }
}

// Opens a stage's redirections; writes the message and gives false when one
// cannot be opened.
bool OpenRedirections(Stage& s, Output& console) {
  if (!s.segment.input.empty()) {
    s.in = DeviceFlow(s.segment.input);
    if (s.in == Flow::kDescriptor) {
      common::Text text;
      if (!ToText(s.segment.input, text) || dos::OpenRedirection(text, false, false, s.in_fd) != dos::kOk) {
        console.Line(kFileNotFound);
        return false;
      }
    }
  }
  if (!s.segment.output.empty()) {
    s.out = DeviceFlow(s.segment.output);
    if (s.out == Flow::kDescriptor) {
      common::Text text;
      const std::uint16_t err =
          ToText(s.segment.output, text) ? dos::OpenRedirection(text, true, s.segment.append, s.out_fd) : kNoSuchPath;
      if (err != dos::kOk || s.out_fd < 0) {
        console.Line(err == dos::kInvalidDrive ? kInvalidDrive : kFileCreationError);
        return false;
      }
    }
  }
  return true;
}

// Finds what a stage's command word names.
void Classify(const Interpreter& in, Stage& s) {
  s.word = SplitCommandWord(s.segment.text);
  if ((s.handler = FindInternal(s.word))) {
    s.kind = StageKind::kInternal;
  } else if (FindProgram(in, s.word.name, s.program)) {
    s.kind = StageKind::kProgram;
  } else {
    s.kind = StageKind::kMissing;
  }
}

// Joins stage a's output to stage b's input, unless a redirection takes either.
bool Connect(Stage& a, Stage& b) {
  bool a_free = a.segment.output.empty(), b_free = b.segment.input.empty();
  if (a_free) a.out = Flow::kNothing;
  if (b_free) b.in = Flow::kNothing;
  if (!a_free || !b_free || b.kind != StageKind::kProgram) return true;
  int read_end = -1, write_end = -1;
  if (!os::MakePipe(read_end, write_end)) return false;
  b.in = Flow::kDescriptor;
  b.in_fd = read_end;
  if (a.kind == StageKind::kProgram) {
    a.out = Flow::kDescriptor;
    a.out_fd = write_end;
  } else {
    a.out = Flow::kBuffer;
    a.feed_fd = write_end;
  }
  return true;
}

// Runs an internal command (or reports a missing program) into its output.
void RunInternal(Interpreter& in, Stage& s) {
  std::unique_ptr<Output> own;
  Output* out = in.console;
  StringOutput buffer;
  NullOutput nothing;
  if (s.out == Flow::kDescriptor) out = (own = std::make_unique<DescriptorOutput>(s.out_fd)).get();
  if (s.out == Flow::kNothing) out = &nothing;
  if (s.out == Flow::kBuffer) out = &buffer;
  if (s.kind == StageKind::kMissing) {
    out->Line(kBadCommand);
    s.code = 1;
  } else {
    s.code = s.handler(in, s.word.rest, *out);
  }
  out->Flush();
  if (out->Failed()) {
    in.console->Line(kDiskFull);
    s.code = 1;
  }
  if (s.out == Flow::kBuffer) s.buffer = buffer.Str();
}

// The message for a program that could not be started.
const char* StartFailure(std::uint16_t err) {
  switch (err) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      return kBadCommand;
    case dos::kNotEnoughMemory:
      return kInsufficientMemory;
    default:
      return kAccessDenied;
  }
}

// Starts a program with its streams; the exit code waits in WaitStage.
void StartProgram(Interpreter& in, Stage& s) {
  os::SpawnRequest r;
  r.program = s.program;
  r.args = SplitTail(s.word.rest);
  r.env_overrides = ProgramEnvironment(in);
  r.stdin_fd = s.in == Flow::kConsole ? in.console_in : s.in == Flow::kDescriptor ? s.in_fd : -1;
  r.stdout_fd = s.out == Flow::kConsole ? in.console_out : s.out == Flow::kDescriptor ? s.out_fd : -1;
  r.stderr_fd = in.console_err;
  r.inherited = HandedOnChannels(in);
  int host_error = 0;
  s.pid = os::Spawn(r, host_error);
  if (s.pid < 0 && !r.inherited.empty() && dos::DosErrorFromErrno(host_error) == dos::kAccessDenied) {
    // A port map naming a descriptor this process does not hold must not keep
    // every program from starting: try once more without the channels.
    r.inherited.clear();
    s.pid = os::Spawn(r, host_error);
  }
  if (s.pid < 0) {
    in.console->Line(StartFailure(dos::DosErrorFromErrno(host_error)));
    s.code = 1;
  }
}

// Closes a descriptor the interpreter holds and forgets it.
void Release(int& fd) {
  os::CloseDescriptor(fd);
  fd = -1;
}

// Closes every descriptor of every stage.
void ReleaseAll(std::vector<Stage>& stages) {
  for (Stage& s : stages) {
    Release(s.in_fd);
    Release(s.out_fd);
    Release(s.feed_fd);
  }
}

}  // namespace

int RunLine(Interpreter& in, std::string_view line) {
  // A carriage return or line feed ends a DOS command line.
  line = line.substr(0, line.find_first_of("\r\n"));
  std::vector<CommandSegment> segments;
  if (!ParseCommandLine(line, segments)) {
    in.console->Line(kSyntaxError);
    return in.exit_code = 1;
  }
  if (segments.empty()) return in.exit_code;

  std::vector<Stage> stages(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    stages[i].segment = segments[i];
    Classify(in, stages[i]);
  }
  for (std::size_t i = 0; i < stages.size(); ++i) {
    bool ok = OpenRedirections(stages[i], *in.console) && (i == 0 || Connect(stages[i - 1], stages[i]));
    if (!ok) {
      ReleaseAll(stages);
      return in.exit_code = 1;
    }
  }

  in.console->Flush();
  for (Stage& s : stages) {
    if (s.kind == StageKind::kProgram) {
      StartProgram(in, s);
    } else {
      RunInternal(in, s);
    }
    Release(s.in_fd);
    Release(s.out_fd);
  }
  for (Stage& s : stages) {
    if (s.feed_fd < 0) continue;
    // A program that ends without reading its input is no failure of the line.
    os::WriteAll(s.feed_fd, s.buffer);
    Release(s.feed_fd);
  }
  for (Stage& s : stages) {
    if (s.pid >= 0) s.code = os::WaitChild(s.pid);
  }
  ReleaseAll(stages);
  return in.exit_code = stages.back().code;
}

std::string PromptText() { return dos::SafeName(dos::CurrentDirectory().View()) + ">"; }

}  // namespace vcmd
