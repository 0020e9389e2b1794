// The element tables (model/element_tables.h) against both mappings: a
// document with every element of every record present, each with a value
// of its own, is written as XML and as JSON; every element must appear in
// both texts with its value, and reading either text back must give every
// value that the readers take and none of the derived amounts, which they
// leave to decoding.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "error/error.h"
#include "json/json.h"
#include "model/element_tables.h"
#include "model/elements.h"
#include "xml/xml.h"

namespace zarnex {
namespace {

// Fills every element of @a record (and of its records and lists, two items
// each) with a value no other element has; @a n counts the values.
template <class Record>
void fill(Record& record, int& n) {
  ElementsOf<Record>::each([&]<class Entry>(Entry) {
    auto& value = record.*Entry::member;
    ++n;
    if constexpr (Entry::kind == ElementKind::kText) {
      value = std::string(Entry::name.view()) + "-" + std::to_string(n);
    } else if constexpr (Entry::kind == ElementKind::kDecimal) {
      value = n + 0.25;
    } else if constexpr (Entry::kind == ElementKind::kInteger) {
      value = n;
    } else if constexpr (Entry::kind == ElementKind::kEnum) {
      value = static_cast<int>(n % Entry::words.size());
    } else if constexpr (Entry::kind == ElementKind::kCode) {
      value = Entry::codes[n % Entry::codes.size()];
    } else if constexpr (Entry::kind == ElementKind::kFlags) {
      value = 1 | (1 << (n % Entry::words.size()));
    } else if constexpr (Entry::kind == ElementKind::kRecord) {
      value = std::make_unique<typename Entry::Record>();
      fill(*value, n);
    } else {
      value.emplace();
      for (int i = 0; i < 2; ++i) {
        auto item = std::make_unique<typename Entry::Record>();
        fill(*item, n);
        value->append(std::move(item));
      }
    }
  });
}

// Compares what was read (@a read) with what was written (@a written),
// element by element: a value the readers take must be the same, a derived
// amount must be absent. Failures name the element's path.
template <class Record>
void expect_read(const Record& read, const Record& written,
                 const std::string& path) {
  ElementsOf<Record>::each([&]<class Entry>(Entry) {
    const std::string at = path + "/" + std::string(Entry::name.view());
    const auto& got = read.*Entry::member;
    const auto& want = written.*Entry::member;
    if constexpr (Entry::kind == ElementKind::kRecord) {
      ASSERT_NE(got, nullptr) << at;
      expect_read(*got, *want, at);
    } else if constexpr (Entry::kind == ElementKind::kList) {
      ASSERT_TRUE(got.has_value()) << at;
      ASSERT_EQ(got->count(), want->count()) << at;
      for (std::uint32_t i = 0; i < want->count(); ++i)
        expect_read(*got->get(i), *want->get(i),
                    at + "/" + std::string(Entry::item.view()));
    } else if constexpr (Entry::kind == ElementKind::kDecimal) {
      if constexpr (Entry::flow == Flow::kWriteOnly)
        EXPECT_FALSE(got.has_value()) << at << " is derived, but was read";
      else
        EXPECT_EQ(got, want) << at;
    } else {
      EXPECT_EQ(got, want) << at;
    }
  });
}

// Counts the elements of @a record (items of lists included) and checks
// that each value-bearing one occurs in @a xml as <Name>...</Name> and in
// @a json as "Name":.
template <class Record>
void expect_written(const Record& record, const std::string& xml,
                    const std::string& json, int& elements) {
  ElementsOf<Record>::each([&]<class Entry>(Entry) {
    ++elements;
    const std::string name(Entry::name.view());
    const auto& value = record.*Entry::member;
    EXPECT_NE(xml.find("<" + name + ">"), std::string::npos) << name;
    EXPECT_NE(json.find("\"" + name + "\":"), std::string::npos) << name;
    if constexpr (Entry::kind == ElementKind::kText) {
      EXPECT_NE(xml.find("<" + name + ">" + *value + "</" + name + ">"),
                std::string::npos)
          << name;
      EXPECT_NE(json.find("\"" + name + "\":\"" + *value + "\""),
                std::string::npos)
          << name;
    } else if constexpr (Entry::kind == ElementKind::kRecord) {
      expect_written(*value, xml, json, elements);
    } else if constexpr (Entry::kind == ElementKind::kList) {
      const std::string item(Entry::item.view());
      EXPECT_NE(xml.find("<" + name + "><" + item + ">"), std::string::npos)
          << name;
      EXPECT_NE(json.find("\"" + name + "\":[{"), std::string::npos) << name;
      for (const auto& entry : *value) expect_written(*entry, xml, json, elements);
    }
  });
}

template <class Document>
void ExpectBothMappingsCarryEveryElement(std::unique_ptr<Document> document) {
  reset_error();
  int values = 0;
  fill(*document, values);
  std::string xml_text;
  std::string json_text;
  ASSERT_EQ(xml::document_to_xml(*document, &xml_text), 0) << error_text();
  ASSERT_EQ(json::document_to_json(*document, &json_text), 0) << error_text();

  int elements = 0;
  expect_written(*document, xml_text, json_text, elements);
  EXPECT_EQ(elements, values);
  EXPECT_GT(elements, 10);

  DocumentPtr from_xml;
  DocumentPtr from_json;
  ASSERT_EQ(xml::document_from_xml(xml_text, &from_xml), 0) << error_text();
  ASSERT_EQ(json::document_from_json(json_text, &from_json), 0)
      << error_text();
  ASSERT_NE(from_xml, nullptr);
  ASSERT_NE(from_json, nullptr);
  ASSERT_EQ(from_xml->kind(), document->kind());
  ASSERT_EQ(from_json->kind(), document->kind());
  expect_read(static_cast<const Document&>(*from_xml), *document, "xml");
  expect_read(static_cast<const Document&>(*from_json), *document, "json");
}

TEST(ElementMappings, PayCarriesEveryElementInXmlAndJson) {
  ExpectBothMappingsCarryEveryElement(new_pay());
}

TEST(ElementMappings, InvoiceCarriesEveryElementInXmlAndJson) {
  ExpectBothMappingsCarryEveryElement(new_invoice());
}

TEST(ElementMappings, InvoiceItemsCarryEveryElementInXmlAndJson) {
  ExpectBothMappingsCarryEveryElement(new_invoice_items());
}

}  // namespace
}  // namespace zarnex
