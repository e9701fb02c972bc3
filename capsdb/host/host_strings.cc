/*
 * Fetches each host string through ask, which calls the getter with the stored context, copies the
 * text and hands the original back through releaseString. An absent getter or a null answer gives
 * an empty string.
 */
#include "capsdb/host/host_strings.h"

#include <cstring>

namespace capsdb {

HostStrings::HostStrings() { std::memset(&callbacks_, 0, sizeof callbacks_); }

HostStrings::HostStrings(const HostStringCallbacks* callbacks) : HostStrings() {
  if (callbacks) callbacks_ = *callbacks;
}

std::u16string HostStrings::ask(CDB_WCHAR* (*getter)(void*)) const {
  if (!getter) return {};
  CDB_WCHAR* text = getter(callbacks_.context);
  if (!text) return {};
  // The host's string goes back even when the copy runs out of memory.
  struct GiveBack {
    void (*release)(CDB_WCHAR*);
    CDB_WCHAR* text;
    ~GiveBack() {
      if (release) release(text);
    }
  } giveBack{callbacks_.releaseString, text};
  // The returned copy is built before giveBack is destroyed, so the host's text is still valid
  // while it is read.
  return std::u16string(text);
}

std::u16string HostStrings::driverName() const { return ask(callbacks_.getDriverName); }
std::u16string HostStrings::printerName() const { return ask(callbacks_.getPrinterName); }
std::u16string HostStrings::communityName() const { return ask(callbacks_.getCommunityName); }

}  // namespace capsdb
