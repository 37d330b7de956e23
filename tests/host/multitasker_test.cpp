// Multitasker detection and the time-slice release against recording handlers for
// interrupts 15h, 21h and 2Fh that answer as a given host would, and against the
// platform's own host services.
#include <gtest/gtest.h>

#include <vector>

#include "host/multitasker.h"
#include "platform/interrupts.h"
#include "platform/multitasker/host_services.h"
#include "tests/support/door_fixture.h"

namespace {

using testing_support::DoorFixture;

// Answers the multitasker calls as told and records every call.
class RecordingHost {
 public:
  // Holds a copy of the registers as they were on entry, since Handle records before it answers.
  struct Call {
    std::uint8_t vector;
    platform::Registers regs;
  };

  RecordingHost() {
    // Saves the replaced handlers in kVectors order, which the destructor relies on to put each
    // one back on its own vector. The handlers capture this, so they must be gone before the
    // object is.
    for (std::uint8_t v : kVectors) previous_.push_back(platform::SetInterruptHandler(v, [this, v](platform::Registers& r) { Handle(v, r); }));
  }
  ~RecordingHost() {
    for (std::size_t i = 0; i < std::size(kVectors); ++i) platform::SetInterruptHandler(kVectors[i], previous_[i]);
  }

  // With these defaults neither DESQview nor Windows answers, so detection has to go on to the DOS
  // version.
  std::uint8_t desqview_al = 0xFF;  // 21h AX=2B01h
  std::uint8_t windows_al = 0x00;   // 2Fh AX=1600h
  std::uint8_t dos_major = 6;       // 21h AH=30h
  std::vector<Call> calls;

 private:
  static constexpr std::uint8_t kVectors[] = {platform::kSystemInterrupt, platform::kDosInterrupt, platform::kMultiplexInterrupt};

  void Handle(std::uint8_t vector, platform::Registers& r) {
    calls.push_back({vector, r});
    if (vector == platform::kDosInterrupt && r.ax == 0x2B01) r.set_al(desqview_al);
    // AL carries the major version and AH the minor, so dos_major 6 gives 1406h, which reads as
    // 6.20.
    if (vector == platform::kDosInterrupt && r.ah() == 0x30) r.ax = static_cast<std::uint16_t>(0x1400 | dos_major);
    if (vector == platform::kMultiplexInterrupt && r.ax == 0x1600) r.set_al(windows_al);
  }
  std::vector<platform::InterruptHandler> previous_;
};

class MultitaskerTest : public DoorFixture {
 protected:
  // Built after the DoorFixture base and destroyed before it, so the previous handlers are back
  // when the base is torn down.
  RecordingHost host_calls;
};

TEST_F(MultitaskerTest, DetectionAsksInOrderWithTheListedRegisters) {
  bool desqview = false, host_idle = false;
  host::DetectMultitasker(desqview, host_idle);
  // Stops the test here on a wrong count, because the lines below index all three calls.
  ASSERT_EQ(host_calls.calls.size(), 3u);
  const platform::Registers& dv = host_calls.calls[0].regs;
  EXPECT_EQ(host_calls.calls[0].vector, 0x21);
  EXPECT_EQ(dv.ax, 0x2B01);
  EXPECT_EQ(dv.cx, 0x4445);
  EXPECT_EQ(dv.dx, 0x5351);
  EXPECT_EQ(host_calls.calls[1].vector, 0x2F);
  EXPECT_EQ(host_calls.calls[1].regs.ax, 0x1600);
  EXPECT_EQ(host_calls.calls[2].vector, 0x21);
  EXPECT_EQ(host_calls.calls[2].regs.ah(), 0x30);
}

TEST_F(MultitaskerTest, EachHostIsFoundAndGetsItsRelease) {
  struct Case {
    const char* name;
    std::uint8_t desqview_al, windows_al, dos_major;
    bool desqview, host_idle;
    // Detection stops at the first host that answers: 1 call for DESQview, 2 for Windows, 3 when
    // the DOS version has to decide.
    std::size_t detection_calls;
  } cases[] = {
      {"DESQview", 0x02, 0x04, 20, true, false, 1},
      {"Windows AL 03h", 0xFF, 0x03, 7, false, true, 2},
      {"Windows AL 04h", 0xFF, 0x04, 7, false, true, 2},
      {"Windows/386 AL 01h, DOS 6", 0xFF, 0x01, 6, false, false, 3},
      {"Windows/386 AL FFh, DOS 6", 0xFF, 0xFF, 6, false, false, 3},
      {"AL 80h, DOS 6", 0xFF, 0x80, 6, false, false, 3},
      {"plain DOS 6", 0xFF, 0x00, 6, false, false, 3},
      {"OS/2 reporting 10", 0xFF, 0x00, 10, false, true, 3},
      {"OS/2 reporting 20", 0xFF, 0xFF, 20, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_calls.calls.clear();
    host_calls.desqview_al = c.desqview_al;
    host_calls.windows_al = c.windows_al;
    host_calls.dos_major = c.dos_major;
    // Starting from true shows up a flag that detection leaves unset.
    bool desqview = true, host_idle = true;  // detection must clear both itself
    host::DetectMultitasker(desqview, host_idle);
    EXPECT_EQ(desqview, c.desqview);
    EXPECT_EQ(host_idle, c.host_idle);
    EXPECT_EQ(host_calls.calls.size(), c.detection_calls);

    host_calls.calls.clear();
    // Two releases must give exactly two interrupts, so each release makes one call and does not
    // detect again.
    host::ReleaseTimeSlice(desqview, host_idle);
    host::ReleaseTimeSlice(desqview, host_idle);
    if (!c.desqview && !c.host_idle) {
      EXPECT_TRUE(host_calls.calls.empty());
      continue;
    }
    ASSERT_EQ(host_calls.calls.size(), 2u);
    for (const auto& call : host_calls.calls) {
      // DESQview comes first: its case also has Windows AL 04h and DOS 20, yet the release must go
      // to 15h.
      EXPECT_EQ(call.vector, c.desqview ? 0x15 : 0x2F);
      EXPECT_EQ(call.regs.ax, c.desqview ? 0x1000 : 0x1680);
    }
  }
}

// Against the platform's own host services, which answer as Windows in enhanced mode
// on DOS 7: a host that takes a voluntary release, and no DESQview.
class RealHost : public DoorFixture {
 protected:
  RealHost() { platform::multitasker::InstallHostServices(); }
};

TEST_F(RealHost, DetectionFindsTheReleaseAndNoDesqview) {
  host::DetectMultitasker(door::session.DesqviewPresent, door::session.HostIdleAvailable);
  EXPECT_FALSE(door::session.DesqviewPresent);
  EXPECT_TRUE(door::session.HostIdleAvailable);
}

}  // namespace
