// vcmd --help and --version, answered before the interpreter maps a drive.
#include "vcmd/vcmd_info.h"

#include <cstdio>
#include <string>

namespace vcmd {

namespace {

constexpr std::string_view kHelpWord = "--help";
constexpr std::string_view kShortHelpWord = "-h";
constexpr std::string_view kVersionWord = "--version";
constexpr int kAnswered = 0;
constexpr int kNotWritten = 1;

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

// Writes the whole text to standard output; false when it could not be written.
bool WriteOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

std::string_view VcmdUsageText() { return kUsage; }

std::optional<int> AnswerVcmdInfo(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == kHelpWord || first == kShortHelpWord) return WriteOut(kUsage) ? kAnswered : kNotWritten;
  if (first == kVersionWord) return WriteOut("vcmd " + std::string(VORLASK_VERSION) + "\n") ? kAnswered : kNotWritten;
  return std::nullopt;
}

}  // namespace vcmd
