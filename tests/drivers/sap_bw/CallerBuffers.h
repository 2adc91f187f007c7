// Table runner for entry points that take a caller buffer and its length,
// shared by the tests of both drivers. Each buffer is a heap block of
// exactly the size the interface gives for the length, filled with '#', so
// AddressSanitizer sees any read or write past it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace driver_test {

using BufferCall = std::function<uint16_t(char *buffer, uint16_t length)>;

struct BufferCase {
  const char *name;
  const BufferCall &call;
  uint16_t length;
  size_t bytes;  // the buffer the interface asks for with that length
  uint16_t status;
  const char *text;  // what the buffer then holds; null: untouched
};

inline void RunBufferCases(const std::vector<BufferCase> &cases) {
  for (const BufferCase &c : cases) {
    std::unique_ptr<char[]> buffer(new char[c.bytes]);
    std::memset(buffer.get(), '#', c.bytes);
    EXPECT_EQ(c.call(buffer.get(), c.length), c.status) << c.name << " " << c.length;
    if (c.text == nullptr) {
      EXPECT_EQ(std::string(buffer.get(), c.bytes), std::string(c.bytes, '#')) << c.name << " " << c.length;
    } else {
      EXPECT_STREQ(buffer.get(), c.text) << c.name << " " << c.length;
    }
  }
}

}  // namespace driver_test
