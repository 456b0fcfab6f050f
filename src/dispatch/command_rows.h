// Shorthands for writing a command family's rows (command_spec.h): argument
// specs by presence and the record-field presences, so that a row reads as
// one line of data.
//
// What this file deliberately does not do: hold any row. Each family keeps
// its rows beside its bodies (commands/*_rows.cpp).
//
// Threading: constants and pure functions; any thread.
#pragma once

#include "dispatch/args.h"
#include "dispatch/command_spec.h"

namespace stackmere::rows {

using args::ArgSpec;
using args::FieldSpec;
using args::RecordSchema;
using T = args::Type;

inline constexpr args::Presence kReq = args::Presence::Required;
inline constexpr args::Presence kOpt = args::Presence::Optional;
inline constexpr args::Presence kDef = args::Presence::Defaulted;

// A required argument, and one that may be missing or null (none).
inline ArgSpec req(const char* key, T type) { return {key, type, false, nullptr}; }
inline ArgSpec opt(const char* key, T type) { return {key, type, true, nullptr}; }
// A record argument read by `schema`, an optional one, and a list of records.
// The schema must outlive the table (a namespace-scope constant).
inline ArgSpec record(const char* key, const RecordSchema& schema) { return {key, T::Record, false, &schema}; }
inline ArgSpec opt_record(const char* key, const RecordSchema& schema) { return {key, T::Record, true, &schema}; }
inline ArgSpec records(const char* key, const RecordSchema& schema) { return {key, T::RecordList, false, &schema}; }

}  // namespace stackmere::rows
