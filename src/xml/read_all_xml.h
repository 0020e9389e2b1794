#ifndef ZARNEX_XML_READ_ALL_XML_H_
#define ZARNEX_XML_READ_ALL_XML_H_

// Check mode's reading of a record: every element of its table, as the
// default reader reads it (record_xml.h, one element operation per value),
// but a value that the reader refuses is recorded as a finding at its
// element (path and line) and left absent, and the reading goes on, so
// that one bad value hides nothing else. The findings come in the order
// the default reader meets the elements: the first is the one it stops at.
// Internal to xml/.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/findings.h"
#include "model/element_tables.h"
#include "model/elements.h"
#include "xml/libxml.h"
#include "xml/record_xml.h"
#include "xml/xml_reader.h"

namespace zarnex::xml {

/// The element being read and where its findings go.
class ReadTrail : public checking::PathTrail {
 public:
  ReadTrail(const LibXml2& lib, std::vector<checking::Finding>& findings)
      : lib_(lib), findings_(findings) {}

  /// Records the error now in the error state as a finding at the child
  /// @a name of the current record (@a element: that child, when present).
  void failed(const xmlNode* element, std::string_view name) {
    findings_.push_back(
        checking::recorded_finding(checking::child_path(path(), name), line(element)));
  }

  int line(const xmlNode* element) const {
    return element ? static_cast<int>(lib_.xmlGetLineNo(element)) : 0;
  }


 private:
  const LibXml2& lib_;
  std::vector<checking::Finding>& findings_;
};

template <class Record>
void read_all_elements(const xmlNode* node, Record& record, ReadTrail& trail);

template <class Entry, class Record>
void read_all_element(const xmlNode* node, Record& record, ReadTrail& trail) {
  const char* const name = Entry::name.text;
  auto& value = record.*Entry::member;
  if constexpr (Entry::kind == ElementKind::kRecord) {
    const xmlNode* child = xml_find_child(node, name);
    if (child == nullptr) return;
    value = std::make_unique<typename Entry::Record>();
    ReadTrail::Step step(trail, name);
    read_all_elements(child, *value, trail);
  } else if constexpr (Entry::kind == ElementKind::kList) {
    const xmlNode* list = xml_find_child(node, name);
    if (list == nullptr) return;
    value.emplace();
    std::size_t index = 0;
    for (const xmlNode* child = list->children; child != nullptr;
         child = child->next) {
      if (child->type != XML_ELEMENT_NODE ||
          !node_name_is(child, Entry::item.text))
        continue;
      auto item = std::make_unique<typename Entry::Record>();
      ReadTrail::Step step(trail, name, Entry::item.text, ++index);
      read_all_elements(child, *item, trail);
      value->append(std::move(item));
    }
  } else {
    if (read_element<Entry>(node, record) != 0)
      trail.failed(xml_find_child(node, name), name);
  }
}

/// Reads every element of @a record's table from the children of @a node.
template <class Record>
void read_all_elements(const xmlNode* node, Record& record, ReadTrail& trail) {
  ElementsOf<Record>::Read::each([&]<class Entry>(Entry) {
    read_all_element<Entry>(node, record, trail);
  });
}

}  // namespace zarnex::xml

#endif  // ZARNEX_XML_READ_ALL_XML_H_
