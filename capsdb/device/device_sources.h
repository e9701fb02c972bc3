// The ways of asking a printer: the info sources (model, language, colour, paper class) and the
// function sources (options, plug-ins, memory, trays, security print, media types), plus the
// bidirectional-port source that answers both kinds. Each source owns the wrapper it opened and
// closes what it opened when destroyed. Statuses: 0 success, 1 no answer in time, 2 failure.
#ifndef CAPSDB_DEVICE_DEVICE_SOURCES_H_
#define CAPSDB_DEVICE_DEVICE_SOURCES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capsdb/device/custom_media_types.h"
#include "capsdb/device/device_link.h"
#include "capsdb/device/device_management_client.h"
#include "capsdb/device/input_tray_record.h"

namespace capsdb {

class DeviceInfoSource {
 public:
  virtual ~DeviceInfoSource() = default;
  virtual std::u16string ModelName(int* status) = 0;
  virtual bool SupportsPclXl(int* status) = 0;
  virtual bool IsMakersDevice(int* status) = 0;
  // "color" or "monochrome".
  virtual std::u16string ColourMode(int* status) = 0;
  // "a4" or "nota4".
  virtual std::u16string PaperClass(int* status) = 0;
};

class DeviceFunctionSource {
 public:
  virtual ~DeviceFunctionSource() = default;
  virtual bool PrinterAddress(const std::string& printerName, std::u16string* address) = 0;
  // 1 with the list, 0 failed.
  virtual int CustomMediaTypes(std::vector<CustomMediaType>* list) = 0;
  // 1 with the list, 0 failed.
  virtual int InputTrays(std::vector<InputTrayRecord>* trays) = 0;
  virtual bool OptionCodes(std::vector<uint32_t>* codes) = 0;
  virtual bool GenericOptionCodes(std::vector<uint32_t>* codes) = 0;
  virtual bool Plugins(std::vector<std::u16string>* names) = 0;
  // False when the query failed; else |available|.
  virtual bool SecurityPrint(bool* available) = 0;
  virtual bool Memory(std::u16string* keyword) = 0;
};

// The printer's bidirectional port, over the device link library.
class BidiSource {
 public:
  // Null with |status| set when the link does not load (2), the port does not open, or the
  // device group cannot be queried (1).
  static std::unique_ptr<BidiSource> Open(const std::string& printerName,
                                          const std::string& community, int* status);
  ~BidiSource();

  // Whether the printer calls itself supported; |status| is the query's.
  bool Supported(int* status);
  bool LocalOptionCodes(std::vector<uint32_t>* codes);
  bool PrinterAddress(const std::string& printerName, std::u16string* address);
  std::u16string ModelName(int* status);
  // The memory keyword; |status| 0 on success.
  std::u16string Memory(int* status);
  int InputTrays(std::vector<InputTrayRecord>* trays);
  bool SecurityPrint(bool* available);
  bool Plugins(std::vector<std::u16string>* names);
  int CustomMediaTypes(std::vector<CustomMediaType>* list);

 private:
  explicit BidiSource(std::unique_ptr<DeviceLink> link) : link_(std::move(link)) {}
  std::unique_ptr<DeviceLink> link_;
};

// Management queries over the device link library.
class LinkFunctionSource : public DeviceFunctionSource {
 public:
  static std::unique_ptr<LinkFunctionSource> Open(const std::string& printerName,
                                                  const std::string& community, int* status);
  ~LinkFunctionSource() override;

  bool PrinterAddress(const std::string& printerName, std::u16string* address) override;
  int CustomMediaTypes(std::vector<CustomMediaType>* list) override;
  int InputTrays(std::vector<InputTrayRecord>* trays) override;
  bool OptionCodes(std::vector<uint32_t>* codes) override;
  bool GenericOptionCodes(std::vector<uint32_t>* codes) override;
  bool Plugins(std::vector<std::u16string>* names) override;
  bool SecurityPrint(bool* available) override;
  bool Memory(std::u16string* keyword) override;

 private:
  explicit LinkFunctionSource(std::unique_ptr<DeviceLink> link) : link_(std::move(link)) {}
  std::unique_ptr<DeviceLink> link_;
};

// Management queries over the device-management client.
class ClientFunctionSource : public DeviceFunctionSource {
 public:
  static std::unique_ptr<ClientFunctionSource> Open(const std::string& printerName, int* status);
  ~ClientFunctionSource() override;

  bool PrinterAddress(const std::string& printerName, std::u16string* address) override;
  // The client has no media type list: success with an empty list.
  int CustomMediaTypes(std::vector<CustomMediaType>* list) override;
  int InputTrays(std::vector<InputTrayRecord>* trays) override;
  bool OptionCodes(std::vector<uint32_t>* codes) override;
  bool GenericOptionCodes(std::vector<uint32_t>* codes) override;
  bool Plugins(std::vector<std::u16string>* names) override;
  bool SecurityPrint(bool* available) override;
  bool Memory(std::u16string* keyword) override;

 private:
  explicit ClientFunctionSource(std::unique_ptr<DeviceManagementClient> client)
      : client_(std::move(client)) {}
  std::unique_ptr<DeviceManagementClient> client_;
};

// Model, language and colour over the device-management client; the paper class is not known
// there and answers "nota4".
class ClientInfoSource : public DeviceInfoSource {
 public:
  static std::unique_ptr<ClientInfoSource> Open(const std::string& printerName, int* status);
  ~ClientInfoSource() override;

  std::u16string ModelName(int* status) override;
  bool SupportsPclXl(int* status) override;
  bool IsMakersDevice(int* status) override;
  std::u16string ColourMode(int* status) override;
  std::u16string PaperClass(int* status) override;

 private:
  explicit ClientInfoSource(std::unique_ptr<DeviceManagementClient> client)
      : client_(std::move(client)) {}
  std::unique_ptr<DeviceManagementClient> client_;
};

}  // namespace capsdb

#endif  // CAPSDB_DEVICE_DEVICE_SOURCES_H_
