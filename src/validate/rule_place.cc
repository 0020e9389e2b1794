#include "validate/rule_place.h"

#include <array>

namespace zarnex::rules {
namespace {

// One record the rules have entered: a record element (index 0) or an item
// of a list.
struct Frame {
  std::string_view name;  // the record element, or the list element
  std::string_view item;  // the item element of a list
  std::size_t index = 0;  // the item's number, from 1
};

// The documents nest records four deep at most; deeper scopes are not
// kept (nor popped), and their failures are placed at the deepest kept one.
constexpr std::size_t kMaxDepth = 8;

struct Trail {
  std::array<Frame, kMaxDepth> frames;
  std::size_t depth = 0;
  bool recording = false;
  std::string path;
};

thread_local Trail t_trail;

void append_segment(std::string& path, std::string_view segment) {
  if (!path.empty()) path.push_back('/');
  path.append(segment);
}

}  // namespace

RecordScope::RecordScope(std::string_view record)
    : pushed_(t_trail.depth < kMaxDepth) {
  if (pushed_) t_trail.frames[t_trail.depth++] = Frame{record, {}, 0};
}

RecordScope::RecordScope(std::string_view list, std::string_view item,
                         std::size_t index)
    : pushed_(t_trail.depth < kMaxDepth) {
  if (pushed_) t_trail.frames[t_trail.depth++] = Frame{list, item, index};
}

RecordScope::~RecordScope() {
  if (pushed_) --t_trail.depth;
}

void mark_failure(std::string_view element) {
  Trail& trail = t_trail;
  if (!trail.recording) return;
  trail.path.clear();
  for (std::size_t i = 0; i < trail.depth; ++i) {
    const Frame& frame = trail.frames[i];
    append_segment(trail.path, frame.name);
    if (frame.index == 0) continue;
    append_segment(trail.path, frame.item);
    trail.path.append("[").append(std::to_string(frame.index)).append("]");
  }
  append_segment(trail.path, element);
}

void mark_failure_at(std::string_view path) {
  Trail& trail = t_trail;
  if (trail.recording) trail.path.assign(path);
}

FailureRecording::FailureRecording() {
  t_trail.recording = true;
  t_trail.path.clear();
}

FailureRecording::~FailureRecording() {
  t_trail.recording = false;
  t_trail.path.clear();
  t_trail.path.shrink_to_fit();
}

std::string FailureRecording::take() {
  std::string path = t_trail.path;
  t_trail.path.clear();
  return path;
}

}  // namespace zarnex::rules
