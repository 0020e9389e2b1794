#ifndef ZARNEX_MODEL_ELEMENTS_H_
#define ZARNEX_MODEL_ELEMENTS_H_

// The pieces of the element tables (model/element_tables.h): each record's
// elements, in the order the writers write them, as a list of types. An
// entry carries the element's name as a compile-time string, the member of
// the record that holds its value and the kind of that value; the XML and
// JSON readers and writers and strict checking walk the same tables, each
// making its own tags, keys or element trees from the names at compile time.

#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "model/value.h"
#include "model/vocabulary.h"

namespace zarnex {

/// An element name as a template argument: the characters of a string
/// literal, its terminating NUL included.
template <std::size_t N>
struct FieldName {
  // Not explicit: made from the string literal of a table entry.
  consteval FieldName(const char (&name)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }

  char text[N];
};

/// What an element's value is, which decides how each mapping reads and
/// writes it.
enum class ElementKind {
  kText,     // a string
  kDecimal,  // a decimal number
  kInteger,  // a base-10 32-bit integer
  kEnum,     // an integer told by one word of a table
  kCode,     // a string told by one word of a table, stored as its code
  kFlags,    // a bit set told by the words of its set bits
  kRecord,   // a nested record
  kList,     // a list of records, each in an item element
};

/// The form a text takes beyond being text. The mappings read and write
/// every form alike; strict checking holds the value to it.
enum class TextForm {
  kAny,
  kDate,  // YYYY-MM-DD
  kIban,
  kBic,
  kCurrency,  // ISO 4217 code
  kCountry,   // ISO 3166-1 alpha-3 code
};

/// Whether the readers take the element. A derived amount is computed after
/// decoding (validate/), so it is written but never read.
enum class Flow { kReadAndWrite, kWriteOnly };

namespace elements_detail {

template <class Holder>
struct Nested;
template <class T>
struct Nested<RecordValue<T>> {
  using type = T;
};
template <class T>
struct Nested<ListValue<T>> {
  using type = T;
};

template <class C, class V>
V holder_type(V C::*);

}  // namespace elements_detail

/// What every entry has: the name, the member (a pointer to a data member
/// of the record or of one of its bases), the kind of value and whether the
/// readers take it.
template <ElementKind Kind, FieldName Name, auto Member>
struct ElementEntry {
  static constexpr ElementKind kind = Kind;
  static constexpr auto name = Name;
  static constexpr auto member = Member;
  static constexpr bool read = true;
  /// The value holder's type (StringValue, DecimalValue, ...).
  using Holder = decltype(elements_detail::holder_type(Member));
};

template <FieldName Name, auto Member, TextForm Form = TextForm::kAny>
struct TextElement : ElementEntry<ElementKind::kText, Name, Member> {
  static_assert(std::is_same_v<typename TextElement::Holder, StringValue>);
  static constexpr TextForm form = Form;
};

/// A date is a text of the form YYYY-MM-DD.
template <FieldName Name, auto Member>
using DateElement = TextElement<Name, Member, TextForm::kDate>;

template <FieldName Name, auto Member, Flow F = Flow::kReadAndWrite>
struct DecimalElement : ElementEntry<ElementKind::kDecimal, Name, Member> {
  static_assert(std::is_same_v<typename DecimalElement::Holder, DecimalValue>);
  static constexpr Flow flow = F;
  static constexpr bool read = F == Flow::kReadAndWrite;
};

/// A derived amount: written, never read.
template <FieldName Name, auto Member>
using DerivedElement = DecimalElement<Name, Member, Flow::kWriteOnly>;

template <FieldName Name, auto Member>
struct IntegerElement : ElementEntry<ElementKind::kInteger, Name, Member> {
  static_assert(std::is_same_v<typename IntegerElement::Holder, IntValue>);
};

/// An integer told by its word: the value is the word's position in Words.
template <FieldName Name, auto Member, const auto& Words>
struct EnumElement : ElementEntry<ElementKind::kEnum, Name, Member> {
  static_assert(std::is_same_v<typename EnumElement::Holder, IntValue>);
  static constexpr NameTable words = Words;
};

/// A string told by its word: the value is the entry of Codes at the word's
/// position in Words.
template <FieldName Name, auto Member, const auto& Words, const auto& Codes>
struct CodeElement : ElementEntry<ElementKind::kCode, Name, Member> {
  static_assert(std::is_same_v<typename CodeElement::Holder, StringValue>);
  static_assert(std::size(Words) == std::size(Codes));
  static constexpr NameTable words = Words;
  static constexpr NameTable codes = Codes;
};

/// A bit set told by words: word i stands for bit i.
template <FieldName Name, auto Member, const auto& Words>
struct FlagsElement : ElementEntry<ElementKind::kFlags, Name, Member> {
  static_assert(std::is_same_v<typename FlagsElement::Holder, IntValue>);
  static constexpr NameTable words = Words;
};

/// A nested record (RecordValue<T>); its own elements are ElementsOf<T>.
template <FieldName Name, auto Member>
struct RecordElement : ElementEntry<ElementKind::kRecord, Name, Member> {
  using Record =
      typename elements_detail::Nested<typename RecordElement::Holder>::type;
};

/// A list of records (ListValue<T>): in XML the element Name holds one
/// element Item per record, in JSON the member Name is an array of objects.
template <FieldName Name, auto Member, FieldName Item>
struct ListElement : ElementEntry<ElementKind::kList, Name, Member> {
  using Record =
      typename elements_detail::Nested<typename ListElement::Holder>::type;
  static constexpr auto item = Item;
};

template <class... Entries>
struct ElementList;

namespace elements_detail {

template <class... Lists>
struct Concat {
  using type = ElementList<>;
};
template <class... A>
struct Concat<ElementList<A...>> {
  using type = ElementList<A...>;
};
template <class... A, class... B, class... Rest>
struct Concat<ElementList<A...>, ElementList<B...>, Rest...> {
  using type = typename Concat<ElementList<A..., B...>, Rest...>::type;
};

// The entries of a list that the readers take.
template <class... Entries>
using ReadEntries =
    typename Concat<std::conditional_t<Entries::read, ElementList<Entries>,
                                       ElementList<>>...>::type;

template <class... Lists>
struct Runs {};

// Splits Rest into runs of consecutive entries of one kind, appending them
// to Done after Current, the run being gathered.
template <class Done, class Current, class... Rest>
struct GroupRuns;
template <class... Done, class... Current>
struct GroupRuns<Runs<Done...>, ElementList<Current...>> {
  using type = Runs<Done..., ElementList<Current...>>;
};
template <class... Done, class... Current, class Next, class... Rest>
struct GroupRuns<Runs<Done...>, ElementList<Current...>, Next, Rest...> {
  using type = typename std::conditional_t<
      ((Current::kind == Next::kind) && ...),
      GroupRuns<Runs<Done...>, ElementList<Current..., Next>, Rest...>,
      GroupRuns<Runs<Done..., ElementList<Current...>>, ElementList<Next>,
                Rest...>>::type;
};

template <class... Entries>
struct RunsOf {
  using type = Runs<>;
};
template <class First, class... Rest>
struct RunsOf<First, Rest...> {
  using type = typename GroupRuns<Runs<>, ElementList<First>, Rest...>::type;
};

template <class... Lists, class Visit>
void visit_runs(Runs<Lists...>, Visit& visit) {
  (visit(Lists{}), ...);
}
template <class... Lists, class Visit>
int visit_runs_until_failure(Runs<Lists...>, Visit& visit) {
  int status = 0;
  (void)(((status = visit(Lists{})) == 0) && ...);
  return status;
}

}  // namespace elements_detail

/// The shortest run of strings (decimals) that a mapping reads or writes
/// with one call of its list operation (xml_write_strings(), ...): a
/// shorter run is cheaper entry by entry than through a list built for the
/// call.
inline constexpr std::size_t kShortestJoinedRun = 3;

/// The elements of one record, in writing order. The readers take them in
/// the same order, so the first element that fails to read is the first in
/// this order.
template <class... Entries>
struct ElementList {
  static constexpr std::size_t size = sizeof...(Entries);

  /// The entries the readers take (all but the derived amounts), in order.
  using Read = elements_detail::ReadEntries<Entries...>;

  /// Calls @a visit(Entry{}) for each entry in order.
  template <class Visit>
  static void each(Visit&& visit) {
    (visit(Entries{}), ...);
  }

  /// Calls @a visit(Entry{}) in order until one returns non-zero, and
  /// returns that value (or 0).
  template <class Visit>
  static int each_until_failure(Visit&& visit) {
    int status = 0;
    (void)(((status = visit(Entries{})) == 0) && ...);
    return status;
  }

  /// Calls @a visit(ElementList<Run...>{}) for each run of consecutive
  /// entries of one kind, in order: a mapping reads or writes a long run of
  /// strings or decimals with one call (see kShortestJoinedRun).
  template <class Visit>
  static void each_run(Visit&& visit) {
    elements_detail::visit_runs(
        typename elements_detail::RunsOf<Entries...>::type{}, visit);
  }

  /// As each_run(), until a run's @a visit returns non-zero; returns that
  /// value (or 0).
  template <class Visit>
  static int each_run_until_failure(Visit&& visit) {
    return elements_detail::visit_runs_until_failure(
        typename elements_detail::RunsOf<Entries...>::type{}, visit);
  }
};

/// The table of a record type: specialized for each record (and each
/// document) as an ElementList, in model/element_tables.h.
template <class Record>
struct ElementsOf;

}  // namespace zarnex

#endif  // ZARNEX_MODEL_ELEMENTS_H_
