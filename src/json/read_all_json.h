#ifndef ZARNEX_JSON_READ_ALL_JSON_H_
#define ZARNEX_JSON_READ_ALL_JSON_H_

// Check mode's reading of a record: every member of its table, as the
// default reader reads it (record_json.h, one member operation per value),
// but a value that the reader refuses is recorded as a finding at its
// member and left absent, and the reading goes on: a list item that is not
// an object is refused at its own place ("Payments/Payment[2]") and the
// other items are read. The findings come in the order the default reader
// meets the members, so the first is the one it stops at. The rules of the
// document report nothing at or below a refused member (check_api.cc). Paths are
// written the XML way (check/findings.h). Internal to json/.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/findings.h"
#include "error/error.h"
#include "json/json_reader.h"
#include "json/record_json.h"
#include "model/element_tables.h"
#include "model/elements.h"

namespace zarnex::json {

/// The member being read and where its findings go.
class ReadTrail : public checking::PathTrail {
 public:
  explicit ReadTrail(std::vector<checking::Finding>& findings)
      : findings_(findings) {}

  /// Records the error now in the error state as a finding at the member
  /// @a name of the current record.
  void failed(std::string_view name) {
    findings_.push_back(
        checking::recorded_finding(checking::child_path(path(), name), 0));
  }

  /// As failed(), at the current record itself.
  void failed_here() { findings_.push_back(checking::recorded_finding(path(), 0)); }


 private:
  std::vector<checking::Finding>& findings_;
};

template <class Record>
void read_all_members(JsonObject node, Record& record, ReadTrail& trail);

template <class Entry, class Record>
void read_all_member(JsonObject node, Record& record, ReadTrail& trail) {
  const char* const name = Entry::name.text;
  auto& value = record.*Entry::member;
  if constexpr (Entry::kind == ElementKind::kRecord) {
    int status = 0;
    const JsonValue* object = json_find_record(node, name, status);
    if (status != 0) return trail.failed(name);
    if (object == nullptr) return;
    value = std::make_unique<typename Entry::Record>();
    ReadTrail::Step step(trail, name);
    read_all_members(JsonObject{node.tree, *object}, *value, trail);
  } else if constexpr (Entry::kind == ElementKind::kList) {
    int status = 0;
    const JsonValue* list = node.find(name, status);
    if (status != 0) return trail.failed(name);
    if (list == nullptr) return;
    if (list->type != JsonType::kArray) {
      set_error_detail(ErrorCode::kJson, name, kNotObjects);
      return trail.failed(name);
    }
    value.emplace();
    std::size_t index = 0;
    for (const JsonValue* entry = node.tree.first_child(*list);
         entry != nullptr; entry = node.tree.next_sibling(*entry)) {
      ReadTrail::Step step(trail, name, Entry::item.text, ++index);
      if (entry->type != JsonType::kObject) {
        // The default reader refuses the list for it, under its name. An
        // empty item stands in for it, so that the items after it keep
        // their numbers in what the rules report.
        set_error_detail(ErrorCode::kJson, name, kNotObjects);
        trail.failed_here();
        value->append(std::make_unique<typename Entry::Record>());
        continue;
      }
      auto item = std::make_unique<typename Entry::Record>();
      read_all_members(JsonObject{node.tree, *entry}, *item, trail);
      value->append(std::move(item));
    }
  } else {
    if (read_member<Entry>(node, record) != 0) trail.failed(name);
  }
}

/// Reads every member of @a record's table from @a node.
template <class Record>
void read_all_members(JsonObject node, Record& record, ReadTrail& trail) {
  ElementsOf<Record>::Read::each([&]<class Entry>(Entry) {
    read_all_member<Entry>(node, record, trail);
  });
}

}  // namespace zarnex::json

#endif  // ZARNEX_JSON_READ_ALL_JSON_H_
