#include "shell/program_info.h"

#include <string>

#include "common/info_words.h"

namespace shell {

namespace {

constexpr std::string_view kUsage =
    "Usage: vorlask [/D<path>] [/N<node>] [/L]\n"
    "       vorlask -h | --help | --version\n"
    "       vorlask --monitor PATH|NODE | --list\n"
    "\n"
    "A BBS door: a DOS-style command prompt for one caller on one node. The BBS\n"
    "starts it in the door's directory, where vorlask.cfg lies, with the caller on\n"
    "standard input/output, after writing the drop file.\n"
    "\n"
    "Switches:\n"
    "  /D<path>         the directory of the drop file: its Linux path when the\n"
    "                   door's directory lies outside every drive, else a DOS path\n"
    "  /N<node>         the node number\n"
    "  /L               a local log-on: no drop file, no caller\n"
    "\n"
    "Watching a node (as the door's user):\n"
    "  --monitor PATH   show a running node's screen here and type as its sysop;\n"
    "  --monitor NODE   NODE's socket in the default folder. Ctrl-] detaches,\n"
    "                   Ctrl-T takes the typing over from another watcher\n"
    "  --list           the running nodes: caller, minutes left, idle, socket\n"
    "\n"
    "Settings (environment variables, all optional):\n"
    "  VORLASK_DRIVES   drive letters mapped to folders: C=/srv/bbs;D=/srv/files\n"
    "                   (default C=/)\n"
    "  VORLASK_PORTS    where each COM port's caller is: *=stdio (the default),\n"
    "                   COM1=fd:3,telnet, COM1=tcp:127.0.0.1:2300,\n"
    "                   COM1=/dev/ttyUSB0,locked=115200\n"
    "  VORLASK_CONSOLE  the sysop's screen: tty, none or a terminal device path\n"
    "  VORLASK_MONITOR  the node's monitor socket, or off (default\n"
    "                   $XDG_RUNTIME_DIR/vorlask/nodeN.sock, else\n"
    "                   /tmp/vorlask-UID/nodeN.sock)\n"
    "  VORLASK_JAIL     on or off: programs run by EX and DIR confined to the\n"
    "                   drives (default on where the kernel offers Landlock)\n"
    "  VORLASK_JAIL_NET on or off: on lets jailed programs use TCP (default off)\n"
    "  VORLASK_EX       on, off or handover: off makes EX run nothing, handover\n"
    "                   gives its program the caller's channel (default on)\n"
    "  VORLASK_SCREEN   the caller's screen as COLSxROWS, e.g. 80x50 (default: what\n"
    "                   telnet or the terminal reports, else DOOR.SYS, else 80x24)\n"
    "  VORLASK_LABEL_C  the volume label DIR shows for drive C: (any letter)\n"
    "  VORLASK_LOG      a file set-up errors, notices and session ends are added\n"
    "                   to (they always go to syslog)\n"
    "  COMSPEC          the command interpreter (default: vcmd next to vorlask)\n"
    "\n"
    "vorlask.cfg, four lines: the BBS name, the sysop's name, the drop file type\n"
    "(LOCAL, DOOR.SYS, DORINFO.DEF or DOOR32.SYS) and the rate (0, 2400 ... 115200).\n"
    "Exit code 0 at every end of a session, 1 for a set-up error.\n"
    "\n"
    "The manual: man vorlask; the command interpreter's: man vcmd.\n";

}  // namespace

// The view owns nothing, so VORLASK_VERSION has to be text that outlives the call, as a string
// literal does.
std::string_view ProgramVersion() { return VORLASK_VERSION; }

std::string_view UsageText() { return kUsage; }

std::optional<int> AnswerProgramInfo(int argc, char** argv) {
  const std::string version_line = "vorlask " + std::string(ProgramVersion()) + "\n";
  for (int i = 1; i < argc; ++i) {
    if (const std::optional<int> answer = common::AnswerInfoWord(argv[i], kUsage, version_line)) return answer;
  }
  return std::nullopt;
}

}  // namespace shell
