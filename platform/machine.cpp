/*
 * Serves the command line from the machine state and the environment from the process, handing out
 * copies.
 */
#include "platform/machine.h"

#include <cstdlib>

namespace platform {

int ParamCount() { return static_cast<int>(GetMachine().params.size()); }

common::Text ParamStr(int index) {
  const auto& p = GetMachine().params;
  // With two words, 1 and 2 are valid; 0 and 3 give an empty text.
  if (index < 1 || index > static_cast<int>(p.size())) return common::Text();
  return common::Text(p[index - 1]);
}

std::string GetEnv(const std::string& name) { return FindEnv(name).value_or(std::string()); }

std::optional<std::string> FindEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void SetEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

}  // namespace platform
