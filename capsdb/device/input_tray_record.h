// InputTrayRecord: one input tray as the printer reports it — the tray keyword and the
// keywords of the paper size and media type loaded in it.
#ifndef CAPSDB_DEVICE_INPUT_TRAY_RECORD_H_
#define CAPSDB_DEVICE_INPUT_TRAY_RECORD_H_

#include <string>

namespace capsdb {

struct InputTrayRecord {
  std::u16string tray;
  std::u16string paperSize;
  std::u16string mediaType;
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_INPUT_TRAY_RECORD_H_
