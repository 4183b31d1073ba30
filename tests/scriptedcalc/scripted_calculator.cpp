// A calculator of the TI-89 family on the end of a cable, for the tests of
// --send. Preloaded into the programs (LD_PRELOAD), it stands in for the
// link library's USB probe and turns every cable handle into the library's
// NUL cable with an event hook, through which every byte sent and received
// passes: the bytes the program sends are read as the TI-68k link protocol
// (machine id, command, little-endian length, data, 16-bit checksum), every
// checksum is checked, and the answers come from the row named by
// SCRIPTED_CALCULATOR. What it received is written, one line each, to the
// file SCRIPTED_CALCULATOR_LOG:
//   rts FOLDER NAME TYPE SIZE   (TYPE two hexadecimal digits)
//   data HEX                    (the data packet, past its four zero bytes)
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
  bool ErrAfterData;  // the data packet is answered by ERR (a checksum error)
  bool PulledAtData;  // the cable fails while the data packet goes out
};

constexpr Row Rows[] = {
    {"normal", true, 0, false, false, 0, false, false},
    {"no-cable", false, 0, false, false, 0, false, false},
    {"permission", true, 37, false, false, 0, false, false},
    {"unplugged", false, 37, false, false, 0, false, false},
    {"silence", true, 0, true, false, 0, false, false},
    {"no-cts", true, 0, false, true, 0, false, false},
    {"bad-checksum", true, 0, false, false, 0, true, false},
    {"skp-locked", true, 0, false, false, 0x1E, false, false},
    {"skp-memory", true, 0, false, false, 0x0B, false, false},
    {"pulled", true, 0, false, false, 0, false, true},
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
  Log("rts " + folder + " " + name + " " + type + " " + std::to_string(size));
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
    default: {
      char what[40];
      std::snprintf(what, sizeof what, "fault command %02x", command);
      return Log(what);
    }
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

int Hook(CableHandle*, uint32_t, const CableEventData* event, void*) {
  const Row& row = TheRow();
  if (event->type == CABLE_EVENT_TYPE_AFTER_OPEN && event->retval == 0) return row.OpenResult;
  if (event->type != CABLE_EVENT_TYPE_AFTER_GENERIC_OPERATION || event->retval != 0)
    return event->retval;
  uint8_t* bytes = event->data.data.data;
  const uint32_t len = event->data.data.len;
  if (event->operation == CABLE_FNCT_SEND) {
    if (row.PulledAtData) {
      // The data packet is the first to begin with the data command.
      if (len >= 2 && bytes[1] == Xdp) DataPacketStarted = true;
      if (DataPacketStarted) return 5;  // a write error: the cable is gone
    }
    Received.insert(Received.end(), bytes, bytes + len);
    ReadPackets();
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

CableHandle* ticables_handle_new(CableModel, CablePort port) {
  static const auto real = Real<CableHandle* (*)(CableModel, CablePort)>("ticables_handle_new");
  CableHandle* handle = real(CABLE_NUL, port);
  if (handle != nullptr) ticables_cable_set_event_hook(handle, Hook);
  return handle;
}

int ticables_get_usb_device_info(CableDeviceInfo** list, int* count) {
  const bool found = TheRow().CableFound;
  *list = static_cast<CableDeviceInfo*>(std::calloc(1, sizeof(CableDeviceInfo)));
  *count = found ? 1 : 0;
  if (found) (*list)[0] = {CABLE_FAMILY_DBUS, CABLE_VARIANT_TIGLUSB};
  return 0;
}

int ticables_free_usb_device_info(CableDeviceInfo* list) {
  std::free(list);
  return 0;
}
}
