// See command_spec.h.
#include "dispatch/command_spec.h"

namespace stackmere {

const char* kind_name(CommandKind kind) { return kind == CommandKind::Sync ? "sync" : "async"; }

const char* lock_name(DbLock lock) {
  switch (lock) {
    case DbLock::Whole: return "whole";
    case DbLock::PerStep: return "per step";
    case DbLock::None: return "none";
  }
  // Reached only by a value outside the enumerators; with no default label, compilers can warn
  // when a new DbLock lacks a case.
  return "none";
}

}  // namespace stackmere
