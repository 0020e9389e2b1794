/*
 * Collects what check mode's reading records in a Scan, and looks its places up by path. Paths
 * join segments with '/' and mark list items as "Item[n]"; within() matches a context only at a
 * whole segment. PathTrail::Step objects must end in reverse order of making, each cutting the
 * path back to the length it found. PlaceIndex relies on places being in document order to stop at
 * the end of a context's subtree.
 */
#include "check/findings.h"

#include <utility>

#include "error/error.h"

namespace zarnex::checking {
namespace {

// Whether @a path is @a context or lies below it.
bool within(std::string_view path, std::string_view context) {
  if (context.empty()) return true;
  if (path.substr(0, context.size()) != context) return false;
  // The next byte must be a separator, so the context "Pay" does not take in the path "Payments".
  return path.size() == context.size() || path[context.size()] == '/';
}

}  // namespace

void add_strict_finding(Scan& scan, bool strict, std::string path, int line,
                        int code, std::string_view subject, std::string detail,
                        bool dropped, std::string warning) {
  // Without strict reading, only things that default reading drops or changes are reported, and
  // then as warnings.
  if (!strict && !dropped) return;
  Finding finding;
  finding.path = path.empty() ? scan.root : std::move(path);
  finding.line = line;
  // Warnings carry code 0; strict problems go to findings, everything else to warnings.
  finding.code = strict ? code : 0;
  finding.subject = subject;
  finding.message = std::string(subject) +
                    (strict || warning.empty() ? std::move(detail) : std::move(warning));
  (strict ? scan.findings : scan.warnings).push_back(std::move(finding));
}

Finding recorded_finding(std::string path, int line) {
  Finding finding;
  finding.path = std::move(path);
  finding.line = line;
  finding.code = error_code();
  finding.subject = std::string(error_subject());
  finding.message = error_text();
  // Strips a leading "<code name>: " from the text, and leaves the text unchanged when it does not
  // start with that.
  const std::string name = std::string(code_name(finding.code)) + ": ";
  if (finding.message.compare(0, name.size(), name) == 0)
    finding.message.erase(0, name.size());
  return finding;
}

std::string child_path(std::string_view parent, std::string_view name) {
  std::string path;
  path.reserve(parent.size() + name.size() + 1);
  path.append(parent);
  if (!path.empty()) path.push_back('/');
  path.append(name);
  return path;
}

PathTrail::Step::Step(PathTrail& trail, std::string_view name)
    : trail_(trail), size_(trail.path_.size()) {
  // size_ was taken before this append, so the destructor removes the slash and the name again; no
  // slash goes before a first segment.
  if (!trail_.path_.empty()) trail_.path_.push_back('/');
  trail_.path_.append(name);
}

PathTrail::Step::Step(PathTrail& trail, std::string_view list,
                      std::string_view item, std::size_t index)
    : Step(trail, list) {
  // For list "Payments", item "Payment" and index 2, the path gains "Payments/Payment[2]".
  trail_.path_.append("/").append(item).append("[");
  trail_.path_.append(std::to_string(index)).append("]");
}

const Place* find_place(const Scan& scan, std::string_view context,
                        std::string_view name) {
  for (const Place& place : scan.places) {
    if (place.name == name && within(place.path, context)) return &place;
  }
  return nullptr;
}

PlaceIndex::PlaceIndex(const Scan& scan) : scan_(scan) {
  by_path_.reserve(scan.places.size());
  // The keys view the places' own strings; emplace keeps the first index when a path repeats.
  for (std::size_t i = 0; i < scan.places.size(); ++i)
    by_path_.emplace(scan.places[i].path, i);
}

const Place* PlaceIndex::at(std::string_view path) const {
  const auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : &scan_.places[it->second];
}

const Place* PlaceIndex::find(std::string_view context,
                              std::string_view name) const {
  // An empty context, or one that is not a place, falls back to the linear search over every
  // place.
  const auto it = context.empty() ? by_path_.end() : by_path_.find(context);
  if (it == by_path_.end()) return find_place(scan_, context, name);
  // The walk places an element before everything below it, so the context's
  // elements are the places that follow it while their paths lie below it.
  // An element named alike before the context lies outside it.
  for (std::size_t i = it->second; i < scan_.places.size(); ++i) {
    const Place& place = scan_.places[i];
    if (!within(place.path, context)) break;
    if (place.name == name) return &place;
  }
  return nullptr;
}

std::string json_path(std::string_view path) {
  // An item segment ("Payment[2]") becomes the index of its list.
  std::string out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size()
                                                       : slash + 1);
    const std::size_t bracket = segment.find('[');
    // For "Payments/Payment[2]/Amount": "Payments", then "[2]" stands for "Payment[2]", then
    // ".Amount", giving "Payments[2].Amount"; a bracketed first segment stays whole.
    if (bracket != std::string_view::npos && !out.empty()) {
      out.append(segment.substr(bracket));
    } else {
      if (!out.empty()) out.push_back('.');
      out.append(segment);
    }
  }
  return out;
}

}  // namespace zarnex::checking
