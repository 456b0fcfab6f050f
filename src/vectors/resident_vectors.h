// ResidentVectors: the process's one resident block (vector_block.h), for the
// embedding model questions are asked with, and the locks around it. About
// 4 KB per vector of 1,024 components: 50,000 chunks hold some 200 MB. The
// block is built on the first question that needs it, patched from then on
// with the rows that changed, and let go when the model changes, the
// assistant is turned off, or the process ends. Nothing of it is written
// anywhere.
//
// What this file deliberately does not do: read the database or know when
// rows changed (commands/resident_retrieval.h does both).
//
// Threading: `lock_refresh` serialises the ones that bring the block up to
// date; it is taken before the database mutex and never while holding it.
// Scans run under a shared lock of the block, never under the database
// mutex; changes to the block wait for the scans under way.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

#include "vectors/vector_block.h"

namespace stackmere::vectors {

class ResidentVectors {
 public:
  // What the block was built from, read under the refresh lock: the model,
  // the length of its vectors, and the database's change counter as the
  // block last saw it.
  struct Identity {
    std::string model;
    size_t dims = 0;
    int64_t data_version = 0;
  };

  std::unique_lock<std::mutex> lock_refresh() { return std::unique_lock<std::mutex>(refresh_); }

  // Under the refresh lock: the block's identity, none when no block is held.
  const std::optional<Identity>& identity() const { return identity_; }
  void set_data_version(int64_t version) {
    if (identity_) identity_->data_version = version;
  }

  // Under the refresh lock: puts `block` in place of the one held.
  void replace(std::unique_ptr<VectorBlock> block, int64_t data_version) {
    std::optional<Identity> identity;
    if (block) identity = Identity{block->model(), block->dims(), data_version};
    std::unique_lock<std::shared_mutex> write(block_mutex_);
    block_ = std::move(block);
    identity_ = std::move(identity);
  }

  // Under the refresh lock: changes the held block (a no-op without one),
  // then settles it.
  template <class F>
  void modify(F&& change) {
    std::unique_lock<std::shared_mutex> write(block_mutex_);
    if (!block_) return;
    change(*block_);
    block_->settle();
  }

  // Calls `read` with the held block (null when none) under the shared lock.
  template <class F>
  auto read(F&& read) const {
    std::shared_lock<std::shared_mutex> shared(block_mutex_);
    return read(static_cast<const VectorBlock*>(block_.get()));
  }

  // Lets the block go unless it is for `model` (empty: the assistant is
  // off). Never waits: while a refresh is under way the block is let go
  // when that question has scanned (see `after_scan`).
  void let_go_unless(const std::string& model) {
    std::unique_lock<std::mutex> refresh(refresh_, std::try_to_lock);
    if (!refresh.owns_lock()) {
      let_go_ = true;
      return;
    }
    if (identity_ && (model.empty() || identity_->model != model)) replace(nullptr, 0);
  }

  // Called by a question after its scan: honours a let_go_unless that found
  // the block busy.
  void after_scan() {
    if (!let_go_.exchange(false)) return;
    auto refresh = lock_refresh();
    replace(nullptr, 0);
  }

 private:
  std::mutex refresh_;
  mutable std::shared_mutex block_mutex_;
  std::unique_ptr<VectorBlock> block_;
  std::optional<Identity> identity_;  // under refresh_, written also under block_mutex_
  std::atomic<bool> let_go_{false};
};

}  // namespace stackmere::vectors
