// A calculator of the TI-89 family on the end of a cable, for the tests of
// --send. Preloaded into the programs (LD_PRELOAD), it stands in for the
// link library's USB probe and turns every cable handle into the library's
// NUL cable with an event hook, through which every byte sent and received
// passes: the bytes the program sends are read as the TI-68k link protocol
// (machine id, command, little-endian length, data, 16-bit checksum), every
// checksum is checked, and the answers come from the row named by
// SCRIPTED_CALCULATOR. A handle made for the DirectLink speaks the TI-89
// Titanium's own USB protocol instead (raw packets carrying virtual ones),
// and SCRIPTED_CALCULATOR_PORT=usb makes the probe find that port rather
// than a SilverLink. What it received is written, one line each, to the file
// SCRIPTED_CALCULATOR_LOG:
//   rts FOLDER NAME TYPE SIZE ARCHIVED  (TYPE two hexadecimal digits;
//                                        ARCHIVED 1 or 0 on the USB port, - on
//                                        the SilverLink, whose TYPE says it)
//   data HEX                    (the variable's data: length word, object)
//   fault WHAT                  (a packet the calculator could not take)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#define restrict __restrict__
#include <tilp2/ticables.h>
#undef restrict

namespace {

// How the calculator answers, by the row's name.
struct Row {
  const char* Name;
  bool CableFound;    // the probe finds a SilverLink
  int OpenResult;     // what opening the cable returns (37: the USB device refused)
  bool Silent;        // nothing is ever answered
  bool AckOnly;       // the request is acknowledged, no CTS follows
  int SkipCode;       // > 0: the request is refused by SKP with this code
  int UsbCode;        // the same refusal on the USB port: an error packet with this code
  bool ErrAfterData;  // the data packet is answered by ERR (a checksum error)
  bool PulledAtData;  // the cable fails while the data packet goes out
};

constexpr Row Rows[] = {
    {"normal", true, 0, false, false, 0, 0, false, false},
    {"no-cable", false, 0, false, false, 0, 0, false, false},
    {"permission", true, 37, false, false, 0, 0, false, false},
    {"unplugged", false, 37, false, false, 0, 0, false, false},
    {"silence", true, 0, true, false, 0, 0, false, false},
    {"no-cts", true, 0, false, true, 0, 0, false, false},
    {"bad-checksum", true, 0, false, false, 0, 0, true, false},
    {"skp-locked", true, 0, false, false, 0x1E, 0x0012, false, false},
    {"skp-memory", true, 0, false, false, 0x0B, 0x000C, false, false},
    {"pulled", true, 0, false, false, 0, 0, false, true},
};

const Row& TheRow() {
  const char* name = std::getenv("SCRIPTED_CALCULATOR");
  for (const Row& row : Rows)
    if (name != nullptr && std::strcmp(name, row.Name) == 0) return row;
  return Rows[0];
}

constexpr std::uint8_t CalcId = 0x98;  // a TI-89 speaking to the computer
constexpr std::uint8_t Rts = 0xC9, Ack = 0x56, Cts = 0x09, Xdp = 0x15, Eot = 0x92, Skp = 0x36,
                       Err = 0x5A;

std::vector<std::uint8_t> Received;  // bytes from the computer not yet read as a packet
std::deque<std::uint8_t> Answers;    // bytes for the computer, in order
bool DataPacketStarted = false;
bool Usb = false;  // the handle asked for was the TI-89 Titanium's own USB port

void Log(const std::string& line) {
  const char* path = std::getenv("SCRIPTED_CALCULATOR_LOG");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const std::string whole = line + "\n";
  if (write(fd, whole.data(), whole.size()) < 0) {
  }
  close(fd);
}

// A packet of a kind the calculator does not take: its kind and number.
void LogUnknown(const char* kind, unsigned id, int digits) {
  char number[16];
  std::snprintf(number, sizeof number, "%0*x", digits, id);
  Log(std::string("fault ") + kind + " " + number);
}

void Answer(std::uint8_t command, const std::vector<std::uint8_t>& data = {}) {
  Answers.push_back(CalcId);
  Answers.push_back(command);
  if (data.empty()) {
    Answers.push_back(0);
    Answers.push_back(0);
    return;
  }
  Answers.push_back(static_cast<std::uint8_t>(data.size() & 0xFF));
  Answers.push_back(static_cast<std::uint8_t>(data.size() >> 8));
  unsigned sum = 0;
  for (std::uint8_t b : data) {
    Answers.push_back(b);
    sum += b;
  }
  Answers.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  Answers.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
}

bool CarriesData(std::uint8_t command) {
  return command == Rts || command == Xdp || command == 0x06 || command == Skp || command == 0xA2 ||
         command == 0x88;
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string out;
  char two[3];
  for (std::size_t k = 0; k < n; ++k) {
    std::snprintf(two, sizeof two, "%02x", p[k]);
    out += two;
  }
  return out;
}

// The request to send: size (4 bytes, little-endian), type, name length,
// the name "folder\name", and one more byte.
void TakeRequest(const std::vector<std::uint8_t>& d) {
  if (d.size() < 6 || d.size() < 6u + d[5]) return Log("fault short request");
  const std::uint32_t size = d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t(d[3]) << 24);
  const std::string full(reinterpret_cast<const char*>(d.data() + 6), d[5]);
  const std::size_t slash = full.find('\\');
  const std::string folder = slash == std::string::npos ? "-" : full.substr(0, slash);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  char type[3];
  std::snprintf(type, sizeof type, "%02x", d[4]);
  Log("rts " + folder + " " + name + " " + type + " " + std::to_string(size) + " -");
  const Row& row = TheRow();
  if (row.Silent) return;
  Answer(Ack);
  if (row.AckOnly) return;
  if (row.SkipCode > 0) return Answer(Skp, {0x01, 0x00, static_cast<std::uint8_t>(row.SkipCode)});
  Answer(Cts);
}

void TakePacket(std::uint8_t command, const std::vector<std::uint8_t>& data) {
  const Row& row = TheRow();
  switch (command) {
    case Rts: return TakeRequest(data);
    case Xdp:
      if (data.size() < 4 || data[0] || data[1] || data[2] || data[3])
        return Log("fault data packet without its four zero bytes");
      Log("data " + Hex(data.data() + 4, data.size() - 4));
      return Answer(row.ErrAfterData ? Err : Ack);
    case Eot: return Answer(Ack);
    case Ack: return;
    default: return LogUnknown("command", command, 2);
  }
}

// Reads whole packets off the bytes received so far.
void ReadPackets() {
  for (;;) {
    if (Received.size() < 4) return;
    const std::uint8_t command = Received[1];
    const std::size_t length = Received[2] | (Received[3] << 8);
    if (Received[0] != 0x08) Log("fault machine id " + Hex(Received.data(), 1));
    std::vector<std::uint8_t> data;
    std::size_t whole = 4;
    if (CarriesData(command)) {
      whole = 4 + length + 2;
      if (Received.size() < whole) return;
      data.assign(Received.begin() + 4, Received.begin() + 4 + long(length));
      unsigned sum = 0;
      for (std::uint8_t b : data) sum += b;
      const unsigned stored = Received[4 + length] | (Received[5 + length] << 8);
      if ((sum & 0xFFFF) != stored) Log("fault checksum");
    }
    Received.erase(Received.begin(), Received.begin() + long(whole));
    TakePacket(command, data);
  }
}

// The TI-89 Titanium's USB protocol: raw packets (size, 4 bytes big-endian;
// type; data) carry virtual packets (size, 4 bytes; type, 2 bytes; data),
// each raw packet acknowledged by the other side.
std::vector<std::uint8_t> Virtual;  // the virtual packet being received

void AnswerRaw(std::uint8_t type, const std::vector<std::uint8_t>& data) {
  const std::size_t n = data.size();
  for (int shift = 24; shift >= 0; shift -= 8) Answers.push_back((n >> shift) & 0xFF);
  Answers.push_back(type);
  Answers.insert(Answers.end(), data.begin(), data.end());
}

void AnswerVirtual(std::uint16_t type, const std::vector<std::uint8_t>& data = {}) {
  std::vector<std::uint8_t> raw;
  const std::size_t n = data.size();
  for (int shift = 24; shift >= 0; shift -= 8) raw.push_back((n >> shift) & 0xFF);
  raw.push_back(type >> 8);
  raw.push_back(type & 0xFF);
  raw.insert(raw.end(), data.begin(), data.end());
  AnswerRaw(4, raw);
}

// The request to send on the USB port: folder and name (each a length, the
// characters, 0x00), the size (4 bytes), one byte, the number of attributes
// (2 bytes), then each attribute (id, 2 bytes; length, 2 bytes; its bytes).
void TakeUsbRequest(const std::uint8_t* d, std::size_t n) {
  std::size_t at = 0;
  std::string names[2];
  for (std::string& name : names) {
    if (at >= n || at + 1 + d[at] + 1 > n) return Log("fault short request");
    name.assign(reinterpret_cast<const char*>(d + at + 1), d[at]);
    at += 1 + d[at] + 1;
  }
  if (at + 7 > n) return Log("fault short request");
  const std::uint32_t size =
      (std::uint32_t(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3];
  const unsigned count = (d[at + 5] << 8) | d[at + 6];
  at += 7;
  unsigned type = 0, archived = 0;
  for (unsigned k = 0; k < count; ++k) {
    if (at + 4 > n) return Log("fault short attribute");
    const unsigned id = (d[at] << 8) | d[at + 1], length = (d[at + 2] << 8) | d[at + 3];
    if (at + 4 + length > n) return Log("fault short attribute");
    if (id == 0x0002 && length == 4) type = d[at + 7];
    if (id == 0x0003 && length == 1) archived = d[at + 4];
    at += 4 + length;
  }
  char fields[16];
  std::snprintf(fields, sizeof fields, "%02x", type);
  Log("rts " + names[0] + " " + names[1] + " " + fields + " " + std::to_string(size) + " " +
      std::to_string(archived));
}

void TakeVirtual(const std::vector<std::uint8_t>& v) {
  if (v.size() < 6) return Log("fault short virtual packet");
  const unsigned type = (v[4] << 8) | v[5];
  const Row& row = TheRow();
  switch (type) {
    case 0x0001: return AnswerVirtual(0x0012);  // the mode: acknowledged
    case 0x000B:                                // the request to send
      TakeUsbRequest(v.data() + 6, v.size() - 6);
      if (row.AckOnly) return;
      if (row.UsbCode > 0)
        return AnswerVirtual(
            0xEE00, std::vector<std::uint8_t>{static_cast<std::uint8_t>(row.UsbCode >> 8),
                                              static_cast<std::uint8_t>(row.UsbCode & 0xFF)});
      return AnswerVirtual(0xAA00);
    case 0x000D:  // the variable's contents
      Log("data " + Hex(v.data() + 6, v.size() - 6));
      if (row.ErrAfterData) return AnswerRaw(9, {0x00});  // no packet of the protocol
      return AnswerVirtual(0xAA00);
    case 0xDD00: return;  // the end
    default: return LogUnknown("virtual packet", type, 4);
  }
}

void ReadRawPackets() {
  for (;;) {
    if (Received.size() < 5) return;
    const std::size_t size =
        (std::size_t(Received[0]) << 24) | (Received[1] << 16) | (Received[2] << 8) | Received[3];
    if (Received.size() < 5 + size) return;
    const std::uint8_t type = Received[4];
    std::vector<std::uint8_t> data(Received.begin() + 5, Received.begin() + 5 + long(size));
    Received.erase(Received.begin(), Received.begin() + 5 + long(size));
    if (type == 1) {
      AnswerRaw(2, data);
    } else if (type == 3 || type == 4) {
      Virtual.insert(Virtual.end(), data.begin(), data.end());
      const bool contents = Virtual.size() >= 6 && Virtual[4] == 0x00 && Virtual[5] == 0x0D;
      if (!(type == 4 && contents && TheRow().ErrAfterData)) AnswerRaw(5, {0xE0, 0x00});
      if (type == 4) {
        TakeVirtual(Virtual);
        Virtual.clear();
      }
    } else if (type != 5) {
      Log("fault raw type " + std::to_string(type));
    }
  }
}

int Hook(CableHandle*, uint32_t, const CableEventData* event, void*) {
  const Row& row = TheRow();
  if (event->type == CABLE_EVENT_TYPE_AFTER_OPEN && event->retval == 0) return row.OpenResult;
  if (event->type != CABLE_EVENT_TYPE_AFTER_GENERIC_OPERATION || event->retval != 0)
    return event->retval;
  uint8_t* bytes = event->data.data.data;
  const uint32_t len = event->data.data.len;
  if (event->operation == CABLE_FNCT_SEND) {
    if (row.PulledAtData) {
      // The data packet is the first to begin with the data command (on the
      // USB port, the first raw packet of the contents' virtual packet).
      if (!Usb && len >= 2 && bytes[1] == Xdp) DataPacketStarted = true;
      if (Usb && len >= 11 && (bytes[4] == 3 || bytes[4] == 4) && bytes[9] == 0x00 &&
          bytes[10] == 0x0D)
        DataPacketStarted = true;
      if (DataPacketStarted) return 5;  // a write error: the cable is gone
    }
    Received.insert(Received.end(), bytes, bytes + len);
    if (Usb && !row.Silent) ReadRawPackets();
    if (!Usb) ReadPackets();
    return 0;
  }
  if (event->operation == CABLE_FNCT_RECV) {
    if (Answers.size() < len) return 4;  // a read timeout
    for (uint32_t k = 0; k < len; ++k) {
      bytes[k] = Answers.front();
      Answers.pop_front();
    }
    return 0;
  }
  return 0;
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

CableHandle* ticables_handle_new(CableModel model, CablePort port) {
  Usb = model == CABLE_USB;
  static const auto real = Real<CableHandle* (*)(CableModel, CablePort)>("ticables_handle_new");
  CableHandle* handle = real(CABLE_NUL, port);
  if (handle != nullptr) ticables_cable_set_event_hook(handle, Hook);
  return handle;
}

int ticables_get_usb_device_info(CableDeviceInfo** list, int* count) {
  const bool found = TheRow().CableFound;
  *list = static_cast<CableDeviceInfo*>(std::calloc(1, sizeof(CableDeviceInfo)));
  *count = found ? 1 : 0;
  const char* port = std::getenv("SCRIPTED_CALCULATOR_PORT");
  if (found && port != nullptr && std::strcmp(port, "usb") == 0)
    (*list)[0] = {CABLE_FAMILY_USB_TI9X, CABLE_VARIANT_TI89TM};
  else if (found) (*list)[0] = {CABLE_FAMILY_DBUS, CABLE_VARIANT_TIGLUSB};
  return 0;
}

int ticables_free_usb_device_info(CableDeviceInfo* list) {
  std::free(list);
  return 0;
}
}
