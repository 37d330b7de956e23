#include "tests/e2e/harness.h"

#include <time.h>

#include <string>
#include <vector>

namespace e2e {

std::chrono::milliseconds BootTime() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::milliseconds(ts.tv_nsec / 1000000);
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::string DoorSys(const std::string& name, int minutes, const std::string& graphics, const std::string& port) {
  std::vector<std::string> lines = {port,  "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", name,
                                    "Somewhere", "555-1212", "555-1212", "", "100", "1", "12/31/99",
                                    std::to_string(minutes * 60), std::to_string(minutes), graphics};
  return CrLf(lines);
}

}  // namespace e2e
