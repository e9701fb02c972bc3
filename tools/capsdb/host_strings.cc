/*
 * Converts the names from UTF-8 to UTF-16 once, when they are set, and hands out a fresh heap copy
 * on each request. The callbacks are plain function pointers, so the source's address travels as
 * their context and each getter casts it back to reach its own member. A later SetPrinter
 * therefore shows in the next PrinterName answer, while copies already handed out stay as they
 * were.
 */
#include "host_strings.h"

#include <algorithm>
#include <new>

#include "text.h"

namespace capsdb::tool {

namespace {

std::optional<std::u16string> Wide(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Utf8ToUtf16(*text);
}

}  // namespace

HostStringSource::HostStringSource(std::optional<std::string> driver,
                                   std::optional<std::string> printer,
                                   std::optional<std::string> community)
    : driver_(Wide(driver)), printer_(Wide(printer)), community_(Wide(community)) {}

void HostStringSource::SetPrinter(std::optional<std::string> printer) { printer_ = Wide(printer); }

HostStringCallbacks HostStringSource::Callbacks() {
  HostStringCallbacks callbacks;
  callbacks.context = this;
  callbacks.getDriverName = &DriverName;
  callbacks.getPrinterName = &PrinterName;
  callbacks.getCommunityName = &CommunityName;
  callbacks.releaseString = &Release;
  return callbacks;
}

// Null stands both for an absent name and for a failed allocation, since nothrow keeps an
// exception from crossing the callback boundary. An empty name still gives an array, holding just
// the terminator.
CDB_WCHAR* HostStringSource::Copy(const std::optional<std::u16string>& text) {
  if (!text) return nullptr;
  auto* copy = new (std::nothrow) CDB_WCHAR[text->size() + 1];
  if (!copy) return nullptr;
  std::copy(text->begin(), text->end(), copy);
  copy[text->size()] = 0;
  return copy;
}

CDB_WCHAR* HostStringSource::DriverName(void* context) {
  return context ? Copy(static_cast<HostStringSource*>(context)->driver_) : nullptr;
}

CDB_WCHAR* HostStringSource::PrinterName(void* context) {
  return context ? Copy(static_cast<HostStringSource*>(context)->printer_) : nullptr;
}

CDB_WCHAR* HostStringSource::CommunityName(void* context) {
  return context ? Copy(static_cast<HostStringSource*>(context)->community_) : nullptr;
}

// Must stay the counterpart of the new[] in Copy.
void HostStringSource::Release(CDB_WCHAR* text) { delete[] text; }

}  // namespace capsdb::tool
