// The shipped samples as a sysop copies them: each sample folder of sample/ (a
// vorlask.cfg and the drop file a BBS writes) run as it is, with the real binary,
// outside the callers' drive, reaches the prompt with the caller the drop file names.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace {

struct Sample {
  const char* folder;     // below sample/
  e2e::Caller caller;     // how the caller's channel reaches the door
  const char* node;       // the /N switch, or empty
};

class Samples : public ::testing::TestWithParam<Sample> {};

TEST_P(Samples, ReachesThePrompt) {
  const Sample& sample = GetParam();
  e2e::TempDir drive;
  drive.MakeDir("FILES");
  const std::string folder = std::string(VORLASK_SOURCE_DIR) + "/sample/" + sample.folder;
  e2e::Options options;
  options.working_directory = folder;
  options.env["VORLASK_DRIVES"] = "C=" + drive.path();
  options.caller = sample.caller;
  options.args = {"/D" + folder};
  if (*sample.node != 0) options.args.emplace_back(sample.node);
  e2e::Door door;
  ASSERT_TRUE(door.Start(options));
  ASSERT_TRUE(door.WaitCaller("C:\\>")) << door.CallerOutput() << door.SysopOutput();
  EXPECT_TRUE(door.WaitSysop("John Q Public")) << door.SysopOutput();
  EXPECT_EQ(door.SysopOutput().find("Warning"), std::string::npos) << door.SysopOutput();
  door.CallerType("EXIT\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(SampleFolders, Samples,
                         ::testing::Values(Sample{"door-sys", e2e::Caller::kSocketPair, ""},
                                           Sample{"dorinfo", e2e::Caller::kSocketPair, "/N1"},
                                           Sample{"door32-sys", e2e::Caller::kHandedOverSocket, ""}),
                         [](const ::testing::TestParamInfo<Sample>& param_info) {
                           std::string name = param_info.param.folder;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
