/*
 * Reads single values and table columns from a printer by object identifier and derives the model
 * name, PCL XL support, colour mode and paper class from them. Open gets its session from Create,
 * which loads the link, opens the MIB module and tries the community on sysName before handing the
 * session out. Later requests share that link and community, and run as set-up, request and end.
 * The SnmpInfoSource methods report failure through |status| and still return a default, so the
 * status has to be read before the answer is believed.
 */
#include "capsdb/device/snmp_session.h"

#include <cstring>

#include "capsdb/base/errors.h"
#include "capsdb/device/management_queries.h"

namespace capsdb {

namespace {

// Size of one value's buffer, and in GetColumn also the distance from one row's buffer to the
// next.
constexpr uint32_t kValueBytes = CDB_DEV_TEXT_MAX;
// A column longer than this is taken as a broken answer rather than allocated.
constexpr uint32_t kMaxColumnRows = 4096;

constexpr char kSysName[] = ".1.3.6.1.2.1.1.5.0";
constexpr char kSysObjectId[] = ".1.3.6.1.2.1.1.2.0";
// Ends at the device index and leaves the row index open, so it names a column for GetColumn; the
// other identifiers here name single values.
constexpr char kInterpreterDescriptions[] = ".1.3.6.1.2.1.43.15.1.1.5.1";
constexpr char kMarkerColorants[] = ".1.3.6.1.2.1.43.10.2.1.6.1.1";
constexpr char kMediaSizeUnit[] = ".1.3.6.1.2.1.43.13.4.1.3.1.1";
constexpr char kMaxFeedSize[] = ".1.3.6.1.2.1.43.13.4.1.5.1.1";
constexpr char kMaxCrossFeedSize[] = ".1.3.6.1.2.1.43.13.4.1.6.1.1";
constexpr char kPclXl[] = "PCL XL Emulation";
constexpr uint32_t kMicrometres = 4;
// A3 is 297 by 420 mm, written in micrometres to match kMicrometres.
constexpr uint32_t kA3Short = 297000;
constexpr uint32_t kA3Long = 420000;

constexpr char kCannotAllocate[] = "[Session]Cannot allocate memories\n";
constexpr char kBadCommunity[] = "[Session]Bad CommunityName\n";

std::string EnterpriseOid(const char* suffix) {
  return ".1.3.6.1.4.1." + std::to_string(kEnterpriseNumber) + suffix;
}

// The length is bounded because a value that fills the buffer may leave no terminating zero.
std::string BufferText(const char* buffer) {
  return std::string(buffer, strnlen(buffer, kValueBytes));
}

}  // namespace

// ---- SnmpSession ----

std::unique_ptr<SnmpSession> SnmpSession::Create(const std::string& printerName,
                                                 const std::string& community, int* status) {
  *status = kDeviceFailed;
  std::unique_ptr<SnmpSession> session;
  try {
    auto link = std::make_unique<DeviceLink>();
    if (!link->Load()) throw CapsDBError(kCannotAllocate);
    *status = link->OpenMib(printerName);
    if (*status != kDeviceOk) throw CapsDBError(kCannotAllocate);
    // From here on the session's destructor closes the MIB module, also when the check below
    // fails. Before this point only the link itself is released.
    session.reset(new SnmpSession(std::move(link), community));
    std::string name;
    // The first real request shows whether the community is accepted. A refusal returns null while
    // |status| is still 0, so callers must test the pointer and not just the status.
    if (!session->GetText(kSysName, &name)) throw CapsDBError(kBadCommunity);
  } catch (const CapsDBError&) {
    // The texts say why inside the session only; the caller learns it from |status|.
    return nullptr;
  }
  return session;
}

// Runs before |link_| is destroyed, so the MIB module is closed while the link still exists.
SnmpSession::~SnmpSession() { link_->CloseMib(); }

bool SnmpSession::GetText(const std::string& oid, std::string* text) {
  char buffer[kValueBytes] = {};
  bool ok = link_->SetupCommunication(oid, community_);
  if (ok) ok = link_->RequestValue(buffer, kValueBytes);
  // Reached after a failed set-up or request as well, so that no path skips the end call. |text|
  // is written only on success.
  link_->EndCommunication();
  if (!ok) return false;
  *text = BufferText(buffer);
  return true;
}

bool SnmpSession::GetInteger(const std::string& oid, uint32_t* value) {
  uint32_t answer = 0;
  bool ok = link_->SetupCommunication(oid, community_);
  if (ok) ok = link_->RequestDwordValue(&answer);
  link_->EndCommunication();
  if (!ok) return false;
  *value = answer;
  return true;
}

// 0 stands both for a failed set-up and for a column without rows; GetColumn treats the two alike.
uint32_t SnmpSession::CountColumn(const std::string& oid) {
  uint32_t count = 0;
  if (link_->SetupCommunication(oid, community_)) count = link_->ValueCount(10, 5);
  link_->EndCommunication();
  return count;
}

// |buffers| must hold |count| pointers, each to kValueBytes writable bytes.
bool SnmpSession::FetchColumn(const std::string& oid, char** buffers, uint32_t count) {
  bool ok = link_->SetupCommunication(oid, community_);
  if (ok) ok = link_->RequestValues(buffers, kValueBytes, count);
  link_->EndCommunication();
  return ok;
}

bool SnmpSession::GetColumn(const std::string& oid, std::vector<std::string>* texts) {
  const uint32_t count = CountColumn(oid);
  if (count == 0 || count > kMaxColumnRows) return false;
  // One zeroed block serves all rows: row 0 starts at offset 0, row 2 at 2 * kValueBytes. The
  // count is widened first so that the product is computed in size_t.
  std::vector<char> storage(size_t{count} * kValueBytes, 0);
  std::vector<char*> buffers(count);
  for (uint32_t i = 0; i < count; ++i) buffers[i] = storage.data() + size_t{i} * kValueBytes;
  if (!FetchColumn(oid, buffers.data(), count)) return false;
  // Copies the rows out before |storage| goes away. They are added after whatever |texts| already
  // holds, and a failure above leaves it unchanged.
  for (char* buffer : buffers) texts->push_back(BufferText(buffer));
  return true;
}

// ---- SnmpInfoSource ----

std::unique_ptr<SnmpInfoSource> SnmpInfoSource::Open(const std::string& printerName,
                                                     const std::string& community, int* status) {
  std::unique_ptr<SnmpSession> session = SnmpSession::Create(printerName, community, status);
  if (!session) return nullptr;
  return std::unique_ptr<SnmpInfoSource>(new SnmpInfoSource(std::move(session)));
}

std::u16string SnmpInfoSource::ModelName(int* status) {
  std::string name;
  if (!session_->GetText(kSysName, &name)) {
    *status = kDeviceFailed;
    return std::u16string();
  }
  *status = kDeviceOk;
  // The status is 0 once the printer has answered, even if the name does not convert and comes
  // back empty.
  return WideFromAnsi(name);
}

bool SnmpInfoSource::SupportsPclXl(int* status) {
  std::vector<std::string> interpreters;
  if (!session_->GetColumn(kInterpreterDescriptions, &interpreters)) {
    *status = kDeviceFailed;
    return false;
  }
  *status = kDeviceOk;
  for (const std::string& interpreter : interpreters) {
    if (interpreter == kPclXl) return true;
  }
  return false;
}

bool SnmpInfoSource::IsMakersDevice(int* status) {
  std::string objectId;
  // This result is not checked: on failure |objectId| stays empty, which cannot equal the text
  // below, so the answer is false. |status| reflects the second request alone.
  session_->GetText(kSysObjectId, &objectId);
  std::string probe;
  if (!session_->GetText(EnterpriseOid(".3.2.1.1.1.7.0"), &probe)) {
    *status = kDeviceFailed;
    return false;
  }
  *status = kDeviceOk;
  // The comparison expects the identifier with its prefix spelled out in names, unlike the numeric
  // form used in the requests.
  return objectId ==
         ".iso.org.dod.internet.private.enterprises." + std::to_string(kEnterpriseNumber) + ".1.1";
}

std::u16string SnmpInfoSource::ColourMode(int* status) {
  uint32_t colorants = 0;
  if (!session_->GetInteger(kMarkerColorants, &colorants)) {
    *status = kDeviceFailed;
    return u"monochrome";
  }
  *status = kDeviceOk;
  // Only a count of exactly 4 gives "color".
  return colorants == 4 ? u"color" : u"monochrome";
}

std::u16string SnmpInfoSource::PaperClass(int* status) {
  uint32_t unit = 0, feed = 0, crossFeed = 0;
  // The requests stop at the first failure, and "a4" is then returned as the default.
  if (!session_->GetInteger(kMediaSizeUnit, &unit) || !session_->GetInteger(kMaxFeedSize, &feed) ||
      !session_->GetInteger(kMaxCrossFeedSize, &crossFeed)) {
    *status = kDeviceFailed;
    return u"a4";
  }
  // Sizes in another unit are still compared, but the answer is flagged as unreliable.
  *status = unit == kMicrometres ? kDeviceOk : kDeviceFailed;
  // Both orientations are tried, and both sides must fit within one of them. 297000 by 420000
  // gives "nota4"; 297000 by 320000 gives "a4", because neither side reaches 420000.
  const bool a3OrLarger =
      (feed >= kA3Short && crossFeed >= kA3Long) || (feed >= kA3Long && crossFeed >= kA3Short);
  return a3OrLarger ? u"nota4" : u"a4";
}

}  // namespace capsdb
