#include "psz_archive.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "capsdb/psd/description_checksum.h"
#include "capsdb/xml/xml_check.h"
#include "support/zip_writer.h"

namespace capsdb::tool {

std::string ChecksumEntryName(const std::string& model_entry) {
  return model_entry.substr(0, model_entry.rfind('.')) + ".chk";
}

std::string ChecksumDocument(std::uint32_t sum) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(sum));
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<psdhash version=\"1.0\">\n  <key value=\"" + hex + "\"/>\n</psdhash>\n";
}

bool WritePszArchive(const std::string& output, std::map<std::string, std::string> entries,
                     const std::set<std::string>& checksummed, std::string* error) {
  for (const auto& [name, bytes] : entries) {
    // A broken document would only vanish from the archive's model list at load time.
    if (const auto problem = capsdb::FindXmlProblem(bytes)) {
      *error = name + ":" + std::to_string(problem->line) + ": " + problem->message;
      return false;
    }
  }
  // Checksums are taken from the given entries only, never from another checksum entry.
  std::map<std::string, std::string> checksums;
  for (const std::string& model : checksummed) {
    const auto found = entries.find(model);
    if (found == entries.end()) {
      *error = "--checksum " + model + " is not among the files";
      return false;
    }
    const std::string name = ChecksumEntryName(model);
    if (entries.count(name) != 0) {
      *error = "the checksum of " + model + " would replace the file " + name;
      return false;
    }
    checksums.emplace(name, ChecksumDocument(capsdb::PsdHash(found->second)));
  }
  entries.merge(checksums);

  std::vector<capsdb::testing::ZipEntry> zip_entries;
  zip_entries.reserve(entries.size());
  for (auto& [name, bytes] : entries) zip_entries.push_back({name, std::move(bytes)});

  // Write beside the target and rename, so that a failed run never leaves a truncated archive
  // where the library would find it.
  const std::string temporary = output + ".tmp";
  if (!capsdb::testing::WriteZip(temporary, zip_entries)) {
    *error = "cannot write " + temporary;
    std::remove(temporary.c_str());
    return false;
  }
  std::error_code code;
  std::filesystem::rename(temporary, output, code);
  if (code) {
    *error = "cannot move " + temporary + " to " + output + ": " + code.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace capsdb::tool
