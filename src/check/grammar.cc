#include "check/grammar.h"

#include <array>

#include "model/element_tables.h"
#include "model/elements.h"

namespace zarnex::checking {
namespace {

// The element trees are made from the element tables at compile time. A
// record holds the elements of its table; a list holds its one item
// element, a record. The amounts that decoding computes are accepted (a
// decoded document must read back) although no reader takes them.

constexpr Form text_form(TextForm form) {
  switch (form) {
    case TextForm::kAny:
      return Form::kText;
    case TextForm::kDate:
      return Form::kDate;
    case TextForm::kIban:
      return Form::kIban;
    case TextForm::kBic:
      return Form::kBic;
    case TextForm::kCurrency:
      return Form::kCurrency;
    case TextForm::kCountry:
      return Form::kCountry;
  }
  return Form::kText;
}

template <class Entry>
constexpr Element element_of();

template <class... Entries>
constexpr std::array<Element, sizeof...(Entries)> elements_of(
    const ElementList<Entries...>&) {
  return {element_of<Entries>()...};
}

// The elements a record may hold.
template <class Record>
inline constexpr auto kChildren = elements_of(ElementsOf<Record>{});

// The item element of a list.
template <class Entry>
inline constexpr Element kItem[] = {{Entry::item.view(), Form::kRecord,
                                     kChildren<typename Entry::Record>}};

template <class Entry>
constexpr Element element_of() {
  constexpr std::string_view name = Entry::name.view();
  if constexpr (Entry::kind == ElementKind::kText) {
    return {name, text_form(Entry::form)};
  } else if constexpr (Entry::kind == ElementKind::kDecimal) {
    return {name, Form::kDecimal};
  } else if constexpr (Entry::kind == ElementKind::kInteger) {
    return {name, Form::kInteger};
  } else if constexpr (Entry::kind == ElementKind::kEnum ||
                       Entry::kind == ElementKind::kCode) {
    // A code is checked as the word that tells it.
    return {name, Form::kEnum, {}, Entry::words};
  } else if constexpr (Entry::kind == ElementKind::kFlags) {
    return {name, Form::kFlags, {}, Entry::words};
  } else if constexpr (Entry::kind == ElementKind::kRecord) {
    return {name, Form::kRecord, kChildren<typename Entry::Record>};
  } else {
    static_assert(Entry::kind == ElementKind::kList);
    return {name, Form::kList, kItem<Entry>};
  }
}

constexpr Element kRoots[] = {{"Pay", Form::kRecord, kChildren<Pay>},
                              {"Invoice", Form::kRecord, kChildren<Invoice>},
                              {"InvoiceItems", Form::kRecord,
                               kChildren<InvoiceItems>}};

}  // namespace

const Element* document_grammar(std::string_view root_name) {
  for (const Element& root : kRoots) {
    if (root.name == root_name) return &root;
  }
  return nullptr;
}

const Element* find_child(const Element& parent, std::string_view name) {
  for (const Element& child : parent.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

}  // namespace zarnex::checking
