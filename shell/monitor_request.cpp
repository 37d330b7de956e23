/*
 * Goes through the parameters from left to right and lets the first --list or --monitor decide, so
 * nothing after it is looked at except the monitor's own argument.
 */
#include "shell/monitor_request.h"

#include <cstdio>
#include <string_view>

#include "platform/monitor/monitor_client.h"

namespace shell {

namespace {
constexpr std::string_view kMonitorWord = "--monitor";
constexpr std::string_view kListWord = "--list";
constexpr int kUsageError = 1;
}  // namespace

std::optional<int> AnswerMonitorRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view param = argv[i];
    if (param == kListWord) return platform::monitor::RunList();
    if (param == kMonitorWord) {
      // An empty argument counts as a missing one, so --monitor "" is a usage error too.
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        std::fputs("vorlask --monitor: name a socket path or a node number\n", stderr);
        return kUsageError;
      }
      return platform::monitor::RunMonitor(argv[i + 1]);
    }
  }
  return std::nullopt;
}

}  // namespace shell
