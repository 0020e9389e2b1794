#ifndef ZARNEX_XML_RECORD_XML_H_
#define ZARNEX_XML_RECORD_XML_H_

// Reading and writing a record's elements by walking its element table
// (model/element_tables.h). Internal to xml/.
//
// The walk is unrolled at compile time: each run of three or more strings
// (decimals) becomes one call of xml_write_strings() (xml_read_strings(), ...)
// and every other entry one call of the element operation of its kind, with the
// tags that "Name"_tag makes for its name, so a table costs nothing over
// calls written out by hand.

#include <memory>

#include "model/element_tables.h"
#include "model/elements.h"
#include "xml/libxml.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace zarnex::xml {

/// The tags of a table entry's element: the very constant "Name"_tag gives.
template <FieldName Name>
inline constexpr const ElementTags& kTagsOf =
    kElementTags<ElementName<sizeof Name.text>(Name.text)>;

template <class Record>
void write_elements(XmlOut& out, const Record& record);

template <class Record>
int read_elements(const xmlNode* node, Record& record);

/// Appends the element of @a Entry for @a record (nothing when the value
/// is absent or writes nothing).
template <class Entry, class Record>
void write_element(XmlOut& out, const Record& record) {
  constexpr const ElementTags& tags = kTagsOf<Entry::name>;
  const auto& value = record.*Entry::member;
  if constexpr (Entry::kind == ElementKind::kText) {
    xml_write_string(out, tags, value);
  } else if constexpr (Entry::kind == ElementKind::kDecimal) {
    xml_write_decimal(out, tags, value);
  } else if constexpr (Entry::kind == ElementKind::kInteger) {
    xml_write_int(out, tags, value);
  } else if constexpr (Entry::kind == ElementKind::kEnum) {
    xml_write_enum(out, tags, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kCode) {
    xml_write_code(out, tags, value, Entry::words, Entry::codes);
  } else if constexpr (Entry::kind == ElementKind::kFlags) {
    xml_write_flags(out, tags, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kRecord) {
    if (value == nullptr) return;
    xml_write_nested(out, tags,
                     [&](XmlOut& content) { write_elements(content, *value); });
  } else {
    static_assert(Entry::kind == ElementKind::kList);
    constexpr const ElementTags& item_tags = kTagsOf<Entry::item>;
    xml_write_list(out, tags, value,
                   [](XmlOut& content, const typename Entry::Record& item) {
                     xml_write_nested(content, item_tags, [&](XmlOut& inner) {
                       write_elements(inner, item);
                     });
                   });
  }
}

/// Appends the elements of a run of entries of one kind: three or more
/// strings (decimals) with one call, anything else entry by entry.
template <class First, class... More, class Record>
void write_run(XmlOut& out, const Record& record) {
  if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                First::kind == ElementKind::kText) {
    xml_write_strings(out, {{kTagsOf<First::name>, &(record.*First::member)},
                            {kTagsOf<More::name>, &(record.*More::member)}...});
  } else if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                       First::kind == ElementKind::kDecimal) {
    xml_write_decimals(out,
                       {{kTagsOf<First::name>, &(record.*First::member)},
                        {kTagsOf<More::name>, &(record.*More::member)}...});
  } else {
    write_element<First>(out, record);
    (write_element<More>(out, record), ...);
  }
}

/// Appends the elements of @a record in its table's order.
template <class Record>
void write_elements(XmlOut& out, const Record& record) {
  ElementsOf<Record>::each_run([&]<class... Run>(ElementList<Run...>) {
    write_run<Run...>(out, record);
  });
}

/// Reads the element of @a Entry from the children of @a node into
/// @a record (derived amounts are never read: see ElementList::Read). A
/// present record element gives a record, even when it is empty.
template <class Entry, class Record>
int read_element(const xmlNode* node, Record& record) {
  static_assert(Entry::read, "derived amounts are never read");
  const char* const name = Entry::name.text;
  auto& value = record.*Entry::member;
  if constexpr (Entry::kind == ElementKind::kText) {
    return xml_read_string(node, name, value);
  } else if constexpr (Entry::kind == ElementKind::kDecimal) {
    return xml_read_decimal(node, name, value);
  } else if constexpr (Entry::kind == ElementKind::kInteger) {
    return xml_read_int(node, name, value);
  } else if constexpr (Entry::kind == ElementKind::kEnum) {
    return xml_read_enum(node, name, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kCode) {
    return xml_read_code(node, name, value, Entry::words, Entry::codes);
  } else if constexpr (Entry::kind == ElementKind::kFlags) {
    return xml_read_flags(node, name, value, Entry::words);
  } else if constexpr (Entry::kind == ElementKind::kRecord) {
    const xmlNode* child = xml_find_child(node, name);
    if (child == nullptr) return 0;
    value = std::make_unique<typename Entry::Record>();
    return read_elements(child, *value);
  } else {
    static_assert(Entry::kind == ElementKind::kList);
    return xml_read_list(node, name, Entry::item.text, value,
                         read_elements<typename Entry::Record>);
  }
}

/// Reads the elements of a run of entries of one kind: three or more
/// strings (decimals) with one call, anything else entry by entry.
template <class First, class... More, class Record>
int read_run(const xmlNode* node, Record& record) {
  if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                First::kind == ElementKind::kText) {
    return xml_read_strings(node,
                            {{First::name.text, &(record.*First::member)},
                             {More::name.text, &(record.*More::member)}...});
  } else if constexpr (sizeof...(More) + 1 >= kShortestJoinedRun &&
                       First::kind == ElementKind::kDecimal) {
    return xml_read_decimals(node,
                             {{First::name.text, &(record.*First::member)},
                              {More::name.text, &(record.*More::member)}...});
  } else {
    return ElementList<First, More...>::each_until_failure(
        [&]<class Entry>(Entry) { return read_element<Entry>(node, record); });
  }
}

/// Reads the elements of @a record from the children of @a node in its
/// table's order; the first failure ends the reading with its status.
template <class Record>
int read_elements(const xmlNode* node, Record& record) {
  return ElementsOf<Record>::Read::each_run_until_failure(
      [&]<class... Run>(ElementList<Run...>) {
        return read_run<Run...>(node, record);
      });
}

}  // namespace zarnex::xml

#endif  // ZARNEX_XML_RECORD_XML_H_
