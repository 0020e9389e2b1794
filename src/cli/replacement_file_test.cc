/*
 * Tests ReplacementFile and same_file inside a fresh folder under /tmp, which each test creates
 * with mkdtemp and removes with all its contents afterwards. The first test follows the count of
 * recorded temporary files. It shows that a temporary file is recorded from open until commit, or
 * until an uncommitted file is destroyed, and that abandoning one leaves the old contents and no
 * stray entry. The second checks symbolic links under both Links modes and that a replaced file
 * keeps its permission bits. The third checks how same_file matches names that exist and names
 * that do not.
 */
#include "cli/replacement_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/same_file.h"
#include "cli/temporary_files.h"

namespace zarnex::cli {
namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the array must be writable, and folder_ takes the
    // finished name.
    char name[] = "/tmp/zarnex-replace-unit-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(ReplacementFileTest, TemporaryFilesAreRecordedWhileTheyExist) {
  // Counts are compared with this starting value, not with zero, so records made elsewhere do not
  // matter.
  const std::size_t before = temporary_count();
  const fs::path target = folder_ / "out.txt";
  {
    ReplacementFile file;
    ASSERT_TRUE(file.open(target.string())) << file.reason();
    EXPECT_EQ(temporary_count(), before + 1);
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.commit()) << file.reason();
    // commit renamed the temporary file over out.txt, so its record is gone.
    EXPECT_EQ(temporary_count(), before);
  }
  EXPECT_EQ(Read(target), "new");
  {
    ReplacementFile file;
    ASSERT_TRUE(file.open(target.string()));
    ASSERT_TRUE(file.write("dropped"));
    EXPECT_EQ(temporary_count(), before + 1);
  }  // abandoned
  // Leaving the scope destroys the uncommitted file, which removes the temporary file and its
  // record.
  EXPECT_EQ(temporary_count(), before);
  EXPECT_EQ(Read(target), "new");
  // Only out.txt is left in the folder, so neither temporary file stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ReplacementFileTest, LinksAreFollowedOnlyWhenAllowed) {
  const fs::path real = folder_ / "real.txt";
  std::ofstream(real) << "old";
  const fs::path link = folder_ / "link.txt";
  // The link's target is relative, so it resolves inside the test folder.
  fs::create_symlink("real.txt", link);
  ReplacementFile refused;
  EXPECT_FALSE(refused.open(link.string(), Links::kRefuse));
  // The refusal comes from not_regular applied to the link's own mode.
  EXPECT_EQ(refused.reason(), "Is a symbolic link, not a regular file");
  ReplacementFile followed;
  ASSERT_TRUE(followed.open(link.string(), Links::kFollow)) << followed.reason();
  ASSERT_TRUE(followed.write("new") && followed.commit());
  // The file the link leads to holds the new contents, while the link itself is still a link.
  EXPECT_EQ(Read(real), "new");
  EXPECT_TRUE(fs::is_symlink(link));
  // A regular file is replaced either way, and keeps its permission bits.
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ReplacementFile plain;
  ASSERT_TRUE(plain.open(real.string(), Links::kRefuse)) << plain.reason();
  ASSERT_TRUE(plain.write("newer") && plain.commit());
  EXPECT_EQ(Read(real), "newer");
  // The 0640 set above carries over to the new file: owner read and write, group read.
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplacementFileTest, SameFileComparesWhatNamesLeadTo) {
  const fs::path file = folder_ / "file.txt";
  std::ofstream(file) << "x";
  fs::create_hard_link(file, folder_ / "hard.txt");
  fs::create_symlink("file.txt", folder_ / "link.txt");
  fs::create_directory(folder_ / "sub");
  std::ofstream(folder_ / "other.txt") << "x";
  EXPECT_TRUE(same_file(file.string(), (folder_ / "hard.txt").string()));
  EXPECT_TRUE(same_file(file.string(), (folder_ / "link.txt").string()));
  // A path through sub/.. reaches the same file.
  EXPECT_TRUE(same_file(file.string(), (folder_ / "sub" / ".." / "file.txt").string()));
  EXPECT_FALSE(same_file(file.string(), (folder_ / "other.txt").string()));
  // Names of files not yet there: by their normalised absolute path.
  EXPECT_TRUE(same_file((folder_ / "new.txt").string(),
                        (folder_ / "sub" / ".." / "." / "new.txt").string()));
  // A trailing separator does not change which missing file is named.
  EXPECT_TRUE(same_file((folder_ / "gone" / "new").string(),
                        (folder_ / "gone" / "new" / "").string()));
  EXPECT_FALSE(same_file((folder_ / "new.txt").string(), (folder_ / "new2.txt").string()));
  // One that exists and one that does not differ.
  EXPECT_FALSE(same_file(file.string(), (folder_ / "new.txt").string()));
  // A relative name and its absolute form.
  const fs::path here = fs::current_path();
  // The working folder is changed so relative names can be tried. An EXPECT that fails does not
  // stop the test, so the old folder is still restored.
  fs::current_path(folder_);
  EXPECT_TRUE(same_file("new.txt", (folder_ / "new.txt").string()));
  EXPECT_TRUE(same_file("file.txt", file.string()));
  fs::current_path(here);
}

}  // namespace
}  // namespace zarnex::cli
