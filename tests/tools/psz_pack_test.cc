// Runs the archive packer as the build does: it must refuse broken XML with the file and line,
// and its checksum entries must be the ones the library accepts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "capsdb/psd/description_checksum.h"
#include "capsdb/xml/description_archive.h"
#include "capsdb/xml/xml_check.h"
#include "support/test_paths.h"

namespace capsdb {
namespace {

namespace fs = std::filesystem;

const std::string kPacker = capsdb::testing::BinaryPath("/bin/psz_pack");

// The status stays -1 unless the packer exits by itself, so a run ended by a signal can't pass for
// an expected exit code.
struct PackResult {
  int status = -1;
  std::string err;
};

// The command goes through the shell, which splits the arguments at spaces, so the paths in them
// must not contain any. Error output goes to a file in the test's folder and is read back after
// the run.
PackResult Pack(const fs::path& folder, const std::string& arguments) {
  const fs::path err = folder / "stderr.txt";
  const std::string command = std::string(kPacker) + " " + arguments + " 2>" + err.string();
  PackResult run;
  const int raw = std::system(command.c_str());
  // system() returns a wait status, and the exit code in it is only valid when the process exited
  // normally.
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  std::ifstream in(err);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

class PszPack : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name is part of the path, so tests that run side by side do not share a
    // folder.
    folder_ =
        fs::temp_directory_path() /
        ("psz_pack_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the bytes as given, which the checksum depends on. The temporary stream is
    // closed at the end of the statement, so the file is complete before the packer reads it.
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return folder_ / name;
  }
  fs::path folder_;
};

TEST_F(PszPack, RefusesMalformedXmlNamingFileAndLineAndWritesNoArchive) {
  const fs::path good = Write("good.psd", "<psd><model id=\"A\"/></psd>\n");
  const fs::path bad = Write("bad.psd", "<psd>\n<model id=\"B\">\n</psd>\n");
  const fs::path out = folder_ / "out.psz";
  const PackResult run = Pack(folder_, out.string() + " " + good.string() + " " + bad.string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(bad.string() + ":3:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("mismatch"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(PszPack, ChecksumEntryHoldsTheLibrarysByteSum) {
  // The id is one letter stored as two bytes beyond ASCII, so the sum has to be taken over the
  // bytes and not over characters.
  const std::string model = "<psd><model id=\"\xC3\xA9\"/></psd>\n";
  const fs::path psd = Write("m.psd", model);
  const fs::path out = folder_ / "out.psz";
  ASSERT_EQ(Pack(folder_, out.string() + " --checksum m.psd " + psd.string()).status, 0);
  ASSERT_TRUE(fs::exists(out));
  auto archive = DescriptionArchive::Open(out.string());
  ASSERT_NE(archive, nullptr);
  std::string stored;
  ASSERT_TRUE(archive->ReadEntry(u"m.psd", &stored));
  EXPECT_EQ(stored, model);
  EXPECT_FALSE(ComputeCheckFailed(u"m.psd", *archive, PsdHash(model)));
  // A sum that is off by one must fail, or the check above would prove nothing.
  EXPECT_TRUE(ComputeCheckFailed(u"m.psd", *archive, PsdHash(model) + 1));
}

// Line numbers start at 1, even for empty text. The 0 of the well-formed cases is never compared.
TEST(XmlCheck, ReportsLibxml2sFirstFaultWithItsLine) {
  struct Case {
    const char* text;
    bool wellFormed;
    int line;
  } const kCases[] = {
      {"<a/>", true, 0},
      {"<?xml version=\"1.0\"?>\n<a>\n  <b/>\n</a>\n", true, 0},
      {"<a>\n<b>\n</a>", false, 3},
      {"", false, 1},
      {"not xml at all", false, 1},
      {"<a x=\"1\" x=\"2\"/>", false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto problem = FindXmlProblem(c.text);
    EXPECT_EQ(!problem.has_value(), c.wellFormed);
    if (problem) {
      EXPECT_EQ(problem->line, c.line);
      EXPECT_FALSE(problem->message.empty());
    }
  }
}

}  // namespace
}  // namespace capsdb
