#ifndef ZARNEX_CHECK_FINDINGS_H_
#define ZARNEX_CHECK_FINDINGS_H_

// What check mode's one reading of a document records while it runs: the
// place (path and line) of every element, the problems of strict reading,
// the values the default reader refuses (each at its element), and what
// default reading drops or changes without refusing it. The rules of the
// document's kind, run afterwards, name the element of each failure by its
// path, and the places give its line.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnex::checking {

/// One problem. Paths are written the XML way, from below the root:
/// "Payments/Payment[2]/Amount" (items counted from 1); the root's own
/// problems have the root's name as path. JSON paths are made from these
/// (json_path()).
struct Finding {
  std::string path;
  int line = 0;  // 0 when unknown (JSON)
  int code = 0;
  std::string subject;  // the element name, or the sentence of a message
  std::string message;  // the error text without its name
};

/// An element that the walk met.
struct Place {
  std::string path;
  std::string name;
  int line = 0;
  std::string text;  // a value element's text as written; empty otherwise
};

struct Scan {
  std::vector<Finding> findings;  // strict reading's, in document order
  std::vector<Finding> reading;   // the default reader's, in reading order
  std::vector<Finding> warnings;  // dropped or changed values (default mode)
  std::vector<Place> places;      // in document order
  // The members that strict reading found spelt with other letter case, by
  // the path of the name meant: the default reader refuses them too, and a
  // check reports each once.
  std::vector<std::string> misspelt;
  std::string root;               // the root element's name
  int root_line = 0;              // the root element's line (XML)
};

/// What strict reading says of something at @a path (the root when empty)
/// and @a line: with @a strict a problem, whose message is @a subject and
/// @a detail; without it a warning only when default reading skips or
/// changes the thing without refusing it (@a dropped), with @a warning as
/// its detail when one is given, and otherwise nothing.
void add_strict_finding(Scan& scan, bool strict, std::string path, int line,
                        int code, std::string_view subject, std::string detail,
                        bool dropped, std::string warning);

/// The error now recorded in the error state (its code, subject and text
/// without the error name) as a finding at @a path and @a line.
Finding recorded_finding(std::string path, int line);

/// "Payments/Payment[2]" and "Amount" joined: "Payments/Payment[2]/Amount".
std::string child_path(std::string_view parent, std::string_view name);

/// The path of the record a reading is in, from below the root, as the
/// reading descends ("" at the root).
class PathTrail {
 public:
  const std::string& path() const { return path_; }

  /// While it lives, the current record is a child of the last one: a
  /// record element, or the item @a index (from 1) of a list.
  class Step {
   public:
    Step(PathTrail& trail, std::string_view name);
    Step(PathTrail& trail, std::string_view list, std::string_view item,
         std::size_t index);
    ~Step() { trail_.path_.resize(size_); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    PathTrail& trail_;
    std::size_t size_;
  };

 private:
  std::string path_;
};

/// The first element named @a name at or below @a context (a path; empty
/// for the whole document), or null.
const Place* find_place(const Scan& scan, std::string_view context,
                        std::string_view name);

/// The places of a scan by path, so that the findings of a long document
/// are placed in time linear in their number. The scan must outlive it and
/// stay unchanged. A walk places each path once.
class PlaceIndex {
 public:
  explicit PlaceIndex(const Scan& scan);

  /// The place whose path is @a path, or null.
  const Place* at(std::string_view path) const;

  /// What find_place(scan, context, name) gives, looking only at the
  /// elements at or below the context when the context is a place.
  const Place* find(std::string_view context, std::string_view name) const;

 private:
  const Scan& scan_;
  std::unordered_map<std::string_view, std::size_t> by_path_;
};

/// "Payments/Payment[2]/Amount" as a JSON path: "Payments[2].Amount".
std::string json_path(std::string_view path);

}  // namespace zarnex::checking

#endif  // ZARNEX_CHECK_FINDINGS_H_
