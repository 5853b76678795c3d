#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run.h"

namespace zam {
namespace {

using test::Harness;
using test::HostCall;

TEST(Convert, BinaryTargetWithoutATextKindRunsNothing) {
  Harness h("a.bin", "a.hex", Target::Binary);
  h.convert();
  EXPECT_TRUE(h.host.messages().empty());
  EXPECT_TRUE(h.host.cancelEnabled);  // as step 1 left it
  EXPECT_FALSE(h.host.convertEnabled);
  EXPECT_EQ(h.host.count(HostCall::Pump), 1);
}

// One run at a time: a Convert from inside the run's pumps does nothing, and an option picked
// during the run does not start a second converter when the first one returns.
TEST(Convert, OneRunAtATime) {
  test::TempFolder dir;
  test::writeFile("a.bin", test::randomBytes(3 * 65536, 2));
  Harness h("a.bin", "a.hex", Target::IntelHex);
  h.host.onPump = [&](int i) {
    if (i == 0) return;  // Convert's own pump, before the run begins
    h.host.selected = Target::MotorolaS;
    Command5_Click(h.frame);
  };
  h.convert();
  EXPECT_EQ(h.host.count(HostCall::Source), 1);
  ASSERT_EQ(h.host.messages().size(), 1u);
  EXPECT_EQ(h.host.messages()[0].title, "Finish!!");
  EXPECT_FALSE(h.frame.running());
}

// The run's files stay in the folder where it began, whatever becomes current during it.
TEST(Convert, ChangingTheCurrentFolderDuringARunMovesNothing) {
  test::TempFolder dir;
  std::filesystem::create_directory("elsewhere");
  test::writeFile("a.bin", test::randomBytes(5 * 65536, 3));
  Harness h("a.bin", "a.hex", Target::IntelHex);
  h.host.onPump = [&](int i) {
    if (i == 3) std::filesystem::current_path("elsewhere");
  };
  h.convert();
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded);
  EXPECT_TRUE(std::filesystem::exists("a.hex"));
  EXPECT_TRUE(test::listFolder("elsewhere").empty());
}

}  // namespace
}  // namespace zam
