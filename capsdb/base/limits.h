// The bounds that keep hostile input from stalling a load or exhausting memory, in one place.
// Readers of outside input (the description archive, XML documents, the description reader and
// the JSON texts) check against these; input beyond a bound counts as malformed and gets the
// same quiet fallback as any other broken input. Real descriptions stay far below every bound.
#ifndef CAPSDB_BASE_LIMITS_H_
#define CAPSDB_BASE_LIMITS_H_

#include <cstddef>

namespace capsdb::limits {

// Inflated size of one archive entry; real descriptions are a few megabytes at most.
constexpr size_t kMaxEntryBytes = size_t{64} << 20;
// Inflated bytes of all entries read through one open archive (one load); once spent, further
// entries are unreadable.
constexpr size_t kMaxLoadBytes = size_t{256} << 20;
// Central-directory entries indexed per archive; later entries are ignored.
constexpr size_t kMaxArchiveEntries = 65536;

// Bytes that entity references may add to the attribute values of one document: at most this
// multiple of the document's own size, and never more than the hard cap. A document over the
// budget is malformed.
constexpr size_t kAttributeExpansionFactor = 8;
constexpr size_t kMaxAttributeExpansionBytes = size_t{16} << 20;
// Entity references nested inside entity values, deeper than any real document needs.
constexpr size_t kMaxEntityNesting = 32;

// Elements the description reader may select while building one model: this multiple of the
// elements in its documents, but at least the floor. Items that share a name read the nested
// elements of all of them, so hostile duplicates would otherwise multiply the work.
constexpr size_t kReaderSelectionsPerElement = 64;
constexpr size_t kMinReaderSelections = size_t{1} << 18;

// Nesting of arrays and objects in the multi-item JSON texts, which are flat.
constexpr unsigned kMaxJsonDepth = 64;

}  // namespace capsdb::limits

#endif  // CAPSDB_BASE_LIMITS_H_
