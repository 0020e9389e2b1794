#ifndef ZARNEX_JSON_RECORD_JSON_H_
#define ZARNEX_JSON_RECORD_JSON_H_

// Reading and writing a record's members by walking its element table
// (model/element_tables.h): member for member the XML element tree, a
// record as an object and a list as an array of objects (without the item
// element's name). Internal to json/.
//
// The walk is unrolled at compile time: each run of three or more strings
// (decimals) becomes one call of json_write_strings() (json_read_strings(),
// ...) and every other entry one call of the member operation of its kind, with
// the key that "Name"_key makes for its name.

#include <memory>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "model/element_tables.h"
#include "model/elements.h"

namespace zarnex::json {

/// The key of a table entry's member: the very constant "Name"_key gives.
template <FieldName Name>
inline constexpr const MemberKey& kKeyOf =
    kMemberKey<KeyName<sizeof Name.text>(Name.text)>;

template <class Record>
void write_members(JsonOut& out, const Record& record);

template <class Record>
int read_members(JsonObject node, Record& record);

/// Appends the member of @a Entry for @a record (nothing when the value is
/// absent or writes nothing).
template <class Entry, class Record>
void write_member(JsonOut& out, const Record& record) {
  constexpr const MemberKey& key = kKeyOf<Entry::name>;
  const auto& value = record.*Entry::member;
  if constexpr (Entry::kind == ElementKind::kText) {
    json_write_string(out, key, value);
  } else if constexpr (Entry::kind == ElementKind::kDecimal) {
    json_write_decimal(out, key, value);
  } else if constexpr (Entry::kind == ElementKind::kInteger) {
    json_write_int(out, key, value);
  } else if constexpr (Entry::kind == ElementKind::kEnum) {
    json_write_enum(out, key, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kCode) {
    json_write_code(out, key, value, Entry::words, Entry::codes);
  } else if constexpr (Entry::kind == ElementKind::kFlags) {
    json_write_flags(out, key, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kRecord) {
    if (value == nullptr) return;
    json_write_nested(
        out, key, [&](JsonOut& content) { write_members(content, *value); });
  } else {
    static_assert(Entry::kind == ElementKind::kList);
    json_write_list(out, key, value, write_members<typename Entry::Record>);
  }
}

/// Appends the members of a run of entries of one kind: three or more
/// strings (decimals) with one call, anything else entry by entry.
template <class First, class... More, class Record>
void write_run(JsonOut& out, const Record& record) {
  if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                First::kind == ElementKind::kText) {
    json_write_strings(out, {{kKeyOf<First::name>, &(record.*First::member)},
                             {kKeyOf<More::name>, &(record.*More::member)}...});
  } else if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                       First::kind == ElementKind::kDecimal) {
    json_write_decimals(out,
                        {{kKeyOf<First::name>, &(record.*First::member)},
                         {kKeyOf<More::name>, &(record.*More::member)}...});
  } else {
    write_member<First>(out, record);
    (write_member<More>(out, record), ...);
  }
}

/// Appends the members of @a record in its table's order.
template <class Record>
void write_members(JsonOut& out, const Record& record) {
  ElementsOf<Record>::each_run([&]<class... Run>(ElementList<Run...>) {
    write_run<Run...>(out, record);
  });
}

/// Reads the member of @a Entry from @a node into @a record. A present record
/// member gives a record, even when it is empty.
template <class Entry, class Record>
int read_member(JsonObject node, Record& record) {
  static_assert(Entry::read, "derived amounts are never read");
  const char* const name = Entry::name.text;
  auto& value = record.*Entry::member;
  if constexpr (Entry::kind == ElementKind::kText) {
    return json_read_string(node, name, value);
  } else if constexpr (Entry::kind == ElementKind::kDecimal) {
    return json_read_decimal(node, name, value);
  } else if constexpr (Entry::kind == ElementKind::kInteger) {
    return json_read_int(node, name, value);
  } else if constexpr (Entry::kind == ElementKind::kEnum) {
    return json_read_enum(node, name, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kCode) {
    return json_read_code(node, name, value, Entry::words, Entry::codes);
  } else if constexpr (Entry::kind == ElementKind::kFlags) {
    return json_read_flags(node, name, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kRecord) {
    return json_read_record(node, name, value,
                            read_members<typename Entry::Record>);
  } else {
    static_assert(Entry::kind == ElementKind::kList);
    return json_read_list(node, name, value,
                          read_members<typename Entry::Record>);
  }
}

/// Reads the members of a run of entries of one kind: three or more
/// strings (decimals) with one call, anything else entry by entry.
template <class First, class... More, class Record>
int read_run(JsonObject node, Record& record) {
  if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                First::kind == ElementKind::kText) {
    return json_read_strings(node,
                             {{First::name.text, &(record.*First::member)},
                              {More::name.text, &(record.*More::member)}...});
  } else if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                       First::kind == ElementKind::kDecimal) {
    return json_read_decimals(node,
                              {{First::name.text, &(record.*First::member)},
                               {More::name.text, &(record.*More::member)}...});
  } else {
    return ElementList<First, More...>::each_until_failure(
        [&]<class Entry>(Entry) { return read_member<Entry>(node, record); });
  }
}

/// Reads the members of @a record from @a node in its table's order; the
/// first failure ends the reading with its status.
template <class Record>
int read_members(JsonObject node, Record& record) {
  return ElementsOf<Record>::Read::each_run_until_failure(
      [&]<class... Run>(ElementList<Run...>) {
        return read_run<Run...>(node, record);
      });
}

}  // namespace zarnex::json

#endif  // ZARNEX_JSON_RECORD_JSON_H_
