#include "tests/support/fake_fossil.h"

#include <algorithm>

#include "platform/far_buffers.h"

namespace testing_support {

FakeFossil::FakeFossil() {
  previous_ = platform::SetInterruptHandler(platform::kFossilInterrupt, [this](platform::Registers& r) { Handle(r); });
}

FakeFossil::~FakeFossil() { platform::SetInterruptHandler(platform::kFossilInterrupt, previous_); }

int FakeFossil::CountCalls(std::uint8_t function) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.function == function; }));
}

void FakeFossil::Handle(platform::Registers& r) {
  calls.push_back({r.ah(), r});
  switch (r.ah()) {
    case 0x00:  // set rate
      rate_code = r.al();
      r.ax = 0x6080 | (carrier ? 0x80 : 0);
      break;
    case 0x01:  // transmit with wait
      output.push_back(static_cast<char>(r.al()));
      r.ax = 0x6000;
      break;
    case 0x19:  // block write: CX bytes from ES:DI, all taken
      if (const std::uint8_t* data = platform::FarBytes(r.es, r.di, r.cx)) {
        output.append(reinterpret_cast<const char*>(data), r.cx);
        r.ax = r.cx;
      } else {
        r.ax = 0;
      }
      break;
    case 0x02:  // receive with wait
      if (input.empty()) {
        r.ax = 0x8000;
      } else {
        r.ax = input.front();
        input.pop_front();
      }
      break;
    case 0x03:  // status
      r.ax = static_cast<std::uint16_t>(((input.empty() ? 0x60 : 0x61) << 8) | (carrier ? 0x88 : 0x08));
      break;
    case 0x04:  // initialise
      released = false;
      r.ax = present ? 0x1954 : 0;
      break;
    case 0x05:  // deinitialise
      released = true;
      break;
    case 0x06:  // DTR
      if (r.al() == 0) {
        dtr_dropped = true;
        carrier = false;
      }
      break;
    case 0x08:  // flush
      break;
    default:
      break;
  }
}

}  // namespace testing_support
