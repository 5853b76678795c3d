// The ROM sizes that both text readers cut their images to, at every edge of the table.
#include "core/rom_size.h"

#include <gtest/gtest.h>

#include <string>

namespace zam {
namespace {

TEST(RomSize, EveryEdgeOfTheTable) {
  constexpr uint64_t KiB = 1024, MiB = 1024 * KiB;
  const struct {
    uint32_t unit;
    uint64_t size;
  } rows[] = {
      {0, 64 * KiB},  {1, 128 * KiB},  {2, 256 * KiB},    {3, 256 * KiB},      {4, 512 * KiB},
      {7, 512 * KiB}, {8, 1 * MiB},    {15, 1 * MiB},     {16, 2 * MiB},       {31, 2 * MiB},
      {32, 3 * MiB},  {255, 16 * MiB}, {4095, 256 * MiB}, {65535, 4096 * MiB},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("unit " + std::to_string(r.unit));
    EXPECT_EQ(romSize(r.unit), r.size);
  }
}

}  // namespace
}  // namespace zam
