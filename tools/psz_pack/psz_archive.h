// Writing a description archive: the entries in byte order of their names, a checksum document
// for each model entry that asks for one, and an atomic replace of the target file. psz_pack and
// "capsdb import-ppd" both pack through this one function; the caller owns the entry texts.
#ifndef CAPSDB_TOOLS_PSZ_PACK_PSZ_ARCHIVE_H_
#define CAPSDB_TOOLS_PSZ_PACK_PSZ_ARCHIVE_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace capsdb::tool {

// The checksum entry belonging to a model entry: its name up to the last "." plus ".chk".
std::string ChecksumEntryName(const std::string& model_entry);

// A checksum document whose key is the given psdhash value.
std::string ChecksumDocument(std::uint32_t sum);

// Writes entries (name -> bytes) to output, adding the checksum entry of every name in
// checksummed. Each entry must be well-formed XML. The output is replaced only when the whole
// archive was written. False, with a message, on any problem.
bool WritePszArchive(const std::string& output, std::map<std::string, std::string> entries,
                     const std::set<std::string>& checksummed, std::string* error);

}  // namespace capsdb::tool

#endif  // CAPSDB_TOOLS_PSZ_PACK_PSZ_ARCHIVE_H_
