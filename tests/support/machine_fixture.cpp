#include "tests/support/machine_fixture.h"

namespace testing_support {

std::string MachineFixture::ScreenRow(int row) const {
  std::string s;
  for (int col = 1; col <= platform::TextScreen::kColumns; ++col) s.push_back(static_cast<char>(screen.CharAt(col, row)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace testing_support
