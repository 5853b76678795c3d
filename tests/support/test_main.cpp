// The main of every test program: gtest's, in a process whose memory is limited.
#include <gtest/gtest.h>

#include "support/memory_limit.h"

int main(int argc, char** argv) {
  zam::test::limitMemory();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
