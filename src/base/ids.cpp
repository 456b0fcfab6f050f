// See ids.h. Monotonicity within a millisecond follows the "counter in the
// random bits" method: the 12-bit rand_a field counts up while the clock
// stands still, and the time field is borrowed forward if it overflows.
#include "base/ids.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

namespace stackmere {

int64_t now_millis() {
  using namespace std::chrono;
  auto since = system_clock::now().time_since_epoch();
  auto secs = duration_cast<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs);
  return secs.count() * 1000 + nanos.count() / 1000000;
}

std::string new_uuid_v7() {
  static std::mutex mutex;
  static int64_t last_ms = 0;
  static uint16_t counter = 0;

  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  int64_t ms = now_millis();
  uint16_t seq;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (ms <= last_ms) {
      ms = last_ms;
      if (++counter > 0x0FFF) {
        ++ms;
        counter = bytes[6] & 0x03;
      }
    } else {
      counter = static_cast<uint16_t>(((bytes[6] << 8) | bytes[7]) & 0x01FF);  // leave room to count up
    }
    last_ms = ms;
    seq = counter;
  }
  uint64_t t = static_cast<uint64_t>(ms);
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(t >> (40 - 8 * i));
  bytes[6] = static_cast<unsigned char>(0x70 | ((seq >> 8) & 0x0F));
  bytes[7] = static_cast<unsigned char>(seq & 0xFF);
  bytes[8] = static_cast<unsigned char>(0x80 | (bytes[8] & 0x3F));

  char out[37];
  std::snprintf(out, sizeof out,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1],
                bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
                bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}

}  // namespace stackmere
