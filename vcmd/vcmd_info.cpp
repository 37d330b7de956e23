// vcmd --help and --version, answered before the interpreter maps a drive.
#include "vcmd/vcmd_info.h"

#include <string>

#include "common/info_words.h"

namespace vcmd {

namespace {

constexpr std::string_view kUsage =
    "Usage: vcmd /c COMMAND LINE\n"
    "       vcmd\n"
    "       vcmd -h | --help | --version\n"
    "\n"
    "The DOS-style command interpreter of the vorlask door: with /c it runs one\n"
    "command line and ends with its exit code; without it, it reads command lines\n"
    "at a prompt until EXIT or the end of its input. It works on the drives that\n"
    "VORLASK_DRIVES maps (default C=/).\n"
    "\n"
    "The manual: man vcmd.\n";

}  // namespace

std::string_view VcmdUsageText() { return kUsage; }

std::optional<int> AnswerVcmdInfo(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  return common::AnswerInfoWord(argv[1], kUsage, "vcmd " + std::string(VORLASK_VERSION) + "\n");
}

}  // namespace vcmd
