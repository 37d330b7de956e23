#include "vcmd/output.h"

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/os/process.h"

namespace vcmd {

void Output::Line(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void DescriptorOutput::Write(std::string_view bytes) {
  if (used_ + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    if (!failed_ && !platform::os::WriteAll(fd_, bytes)) failed_ = true;
    return;
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

namespace {

// The machine's monotonic clock in nanoseconds.
long long SteadyNs() { return static_cast<long long>(platform::MonotonicNs()); }

}  // namespace

void DescriptorOutput::Flush() {
  if (used_ == 0) return;
  if (!failed_ && !platform::os::WriteAll(fd_, std::string_view(buffer_, used_))) failed_ = true;
  used_ = 0;
  flushed_at_ns_ = SteadyNs();
}

void DescriptorOutput::PartDone() {
  if (flushed_at_ns_ < 0 || SteadyNs() - flushed_at_ns_ >= kPartWaitNs) Flush();
}

}  // namespace vcmd
