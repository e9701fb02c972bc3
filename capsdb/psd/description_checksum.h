// The psdhash value of a model description entry (a byte sum, a change detector rather than a
// digest) and the check against the entry's ".chk" checksum document.
#ifndef CAPSDB_PSD_DESCRIPTION_CHECKSUM_H_
#define CAPSDB_PSD_DESCRIPTION_CHECKSUM_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace capsdb {

class DescriptionArchive;

// The sum of all bytes, each unsigned, modulo 2^32.
uint32_t PsdHash(std::string_view bytes);
// "a.b.psd" -> "a.b.chk"; a name without "." just gets ".chk".
std::u16string ChecksumEntryName(const std::u16string& entryName);
// Reads like wcstoul in base 16: white space, an optional sign and "0x", digits up to the
// first other character; no digits give 0, overflow saturates.
uint32_t ParseHex(const std::u16string& text);
// False only when the entry's checksum document exists and its key value equals psdhash.
bool ComputeCheckFailed(const std::u16string& entryName, DescriptionArchive& archive,
                        uint32_t psdhash);

}  // namespace capsdb

#endif  // CAPSDB_PSD_DESCRIPTION_CHECKSUM_H_
