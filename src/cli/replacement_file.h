#ifndef ZARNEX_CLI_REPLACEMENT_FILE_H_
#define ZARNEX_CLI_REPLACEMENT_FILE_H_

// Where the tool writes a file that an option names (--output, --report, a
// single --qr file, and every output file to come): the one rule for all.
//
// A regular file takes the place of the name only once it is complete: it
// is written under a short temporary name in the same folder and renamed
// over the name at the end, so a reader of the name never sees half of it
// and a failed run leaves the old file as it was.
//
// What only streams through (a character device such as /dev/null or a
// terminal, a FIFO or a shell's process substitution, and the names of the
// tool's own descriptors /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N) is opened and written directly, as any filter writes
// there: nothing is renamed, a descriptor's name is written through the
// descriptor itself (appending where the shell appends, never replacing the
// file behind it), and a failed write still fails the run. Under
// Links::kRefuse (the files of a folder of symbols) nothing is written
// directly: such a name is refused as below.
//
// Otherwise only a missing name or a regular file is replaced. A symbolic link is
// never itself replaced: a link to a regular file is followed, and the new
// file replaces the file it leads to (under its resolved path), so the link
// stays a link; where links are not to be followed (Links::kRefuse) any
// link is refused. A directory, device, FIFO, socket, a dangling link, a
// link that cannot be followed and a link to anything but a regular file
// are refused.
//
// The new file keeps what the file it replaces had: its permission bits
// (0777), and its owner and group as far as the tool may give them (both
// when it runs as root, otherwise the group when the user belongs to it).
// Rights are never passed on to someone new: a group that cannot be kept
// gets none, nor do others when even root cannot keep the owner. A file that is new gets the mode of any file the tool
// creates: 0666 less the umask. The temporary file takes these before any
// byte is written into it.
//
// The temporary files are recorded (see temporary_files.h), so that a
// signal that stops the tool removes them.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace zarnex::cli {

/// What a symbolic link at the name is taken for: followed to the regular
/// file it leads to, or refused.
enum class Links { kFollow, kRefuse };

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  /// Checks @a path and creates the temporary file beside its target, or
  /// opens what streams directly (see above). False, with reason() set, when
  /// the name may not be written or the file cannot be created.
  bool open(const std::string& path, Links links = Links::kFollow);

  /// The descriptor written to while the file is open, -1 otherwise.
  int fd() const { return fd_; }

  /// Whether the name is written directly, not replaced.
  bool direct() const { return direct_; }

  /// Writes all of @a data; false with reason() set when a write fails.
  bool write(std::string_view data);

  /// Closes the temporary file and renames it over the name, after looking
  /// once more that what stands there may still be replaced (only closes
  /// what is written directly). False, with reason() set and the temporary
  /// file removed, when that fails.
  bool commit();

  /// Removes the temporary file; the name keeps what it had. Also what the
  /// destructor does with a file that was not committed.
  void abandon();

  /// Why the last call failed, as a sentence without a final stop
  /// ("No space left on device", "Is a FIFO, not a regular file").
  const std::string& reason() const { return reason_; }

 private:
  bool fail(int error);
  bool refuse(std::string reason);
  bool check_entry(std::optional<struct stat>* found = nullptr);
  bool take_rights(const struct stat& old);
  bool open_directly(const std::string& path, bool* opened);

  int folder_ = -1;       // the target's folder, held open
  int fd_ = -1;           // the temporary file
  std::string name_;      // the target's name in the folder
  std::string temp_name_; // the temporary file's name in the folder
  std::string reason_;
  bool direct_ = false;   // fd_ is the name's own stream, not a temporary
};


}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_REPLACEMENT_FILE_H_
