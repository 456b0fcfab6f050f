// SHA-256 over a stream of bytes, answered as 64 lower-case hex digits: the
// form in which stored document copies are named.
//
// What this file deliberately does not do: read files; callers feed the
// bytes they already read or copy.
//
// Threading: one object per thread; objects are independent.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace stackmere {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t size);
  // The digest of everything fed so far; the object is spent afterwards.
  std::string hex_digest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace stackmere
