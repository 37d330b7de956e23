/*
 * Builds the text of a DOOR.SYS drop file, whose fields are known only by their line position.
 */
#include "tests/e2e/harness.h"

#include <string>
#include <vector>

namespace e2e {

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
