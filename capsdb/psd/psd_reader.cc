#include "capsdb/psd/psd_reader.h"

namespace capsdb {

PsdReader::PsdReader(DataStore dataStore, HostStrings hostStrings, int32_t reserved)
    : dataStore_(dataStore), hostStrings_(hostStrings), reserved_(reserved) {}

bool PsdReader::ReadDescription(const std::u16string&, ItemTable*, bool*,
                                const std::vector<std::unique_ptr<PluginRecord>>&) {
  return false;
}

}  // namespace capsdb
