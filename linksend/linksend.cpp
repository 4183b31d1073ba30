// The sending library: the variables Calcpack read go to the calculator
// through libticalcs2 over a cable of libticables2. The link libraries' side
// effects stay here: the locale their start sets is put back, their log
// lines (GLib warnings on every cable attach) go nowhere, and their error
// codes become our own one-line messages, never their translated texts.
#include <glib.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#define restrict __restrict__
#include <tilp2/ticables.h>
#include <tilp2/ticalcs.h>
#include <tilp2/tifiles.h>
#undef restrict

#include "linksend/sendrequest.h"

namespace {

// A failed check: the line that says why, carried to the entry point, which
// hands it to the caller once the link is closed.
struct SendFailure {
  std::string Line;
};

[[noreturn]] void Fail(std::string line) { throw SendFailure{std::move(line)}; }

void DropLogLine(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The libraries log through GLib under their own domains; their start sets
// the program's locale from the environment, which is put back as it was.
void StartLibraries() {
  const auto every =
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
  for (const char* domain : {"ticables", "ticalcs", "tifiles", "ticonv"})
    g_log_set_handler(domain, every, DropLogLine, nullptr);
  const char* now = std::setlocale(LC_ALL, nullptr);
  const std::string locale = now != nullptr ? now : "C";
  ticables_library_init();
  tifiles_library_init();
  ticalcs_library_init();
  std::setlocale(LC_ALL, locale.c_str());
}

void StopLibraries() {
  ticalcs_library_exit();
  tifiles_library_exit();
  ticables_library_exit();
}

struct Cable {
  CableModel Model = CABLE_NUL;
  std::string Shown;  // "SilverLink"
};

// The cable the user named, by the library's own name of it.
Cable NamedCable(const std::string& shown) {
  for (int m = CABLE_GRY; m < CABLE_MAX; ++m) {
    const char* name = ticables_model_to_string(static_cast<CableModel>(m));
    if (name != nullptr && shown == name) return {static_cast<CableModel>(m), shown};
  }
  Fail("the link library knows no " + shown + " cable");
}

// The USB cables the library finds, in its order: the SilverLink (any
// calculator of the family) and the TI-89 Titanium's own USB port.
std::vector<Cable> UsbCables() {
  CableDeviceInfo* found = nullptr;
  int count = 0;
  std::vector<Cable> cables;
  if (ticables_get_usb_device_info(&found, &count) == 0 && found != nullptr) {
    for (int k = 0; k < count; ++k) {
      if (found[k].family == CABLE_FAMILY_DBUS) cables.push_back({CABLE_SLV, "SilverLink"});
      if (found[k].family == CABLE_FAMILY_USB_TI9X) cables.push_back({CABLE_USB, "DirectLink"});
    }
  }
  if (found != nullptr) ticables_free_usb_device_info(found);
  return cables;
}

Cable ProbedCable() {
  const std::vector<Cable> cables = UsbCables();
  if (cables.empty())
    Fail(
        "no link cable found: plug in the SilverLink or the TI-89 Titanium's USB cable, or name "
        "the cable with --cable");
  return cables.front();
}

// Whether a USB cable of the named kind is plugged in: the library gives the
// same code for a device it cannot open and for one that is not there.
bool UsbCableThere(const Cable& cable) {
  for (const Cable& found : UsbCables())
    if (found.Model == cable.Model) return true;
  return false;
}

CalcModel ModelFor(const std::string& model, const Cable& cable) {
  const CalcModel dbus = model == "TI89"    ? CALC_TI89
                         : model == "TI92+" ? CALC_TI92P
                         : model == "V200"  ? CALC_V200
                                            : CALC_NONE;
  if (dbus == CALC_NONE) Fail("the link library knows no " + model + " calculator");
  if (cable.Model != CABLE_USB) return dbus;
  // The DirectLink is the TI-89 Titanium's own USB port, which speaks the
  // USB protocol of its own.
  if (dbus != CALC_TI89)
    Fail("the DirectLink cable is the TI-89 Titanium's; a " +
         std::string(model == "V200" ? "Voyage 200" : "TI-92 Plus") + " takes the SilverLink");
  return CALC_TI89T_USB;
}

// How much the calculator has said: a timeout before its first packet means
// that nothing is there, one after it that it stopped.
int CountAnswers(CalcHandle*, uint32_t, const CalcEventData* event, void* user) {
  const bool answer = event->type == CALC_EVENT_TYPE_AFTER_RECV_DBUS_PKT_HEADER ||
                      event->type == CALC_EVENT_TYPE_AFTER_RECV_DUSB_RPKT;
  if (answer && event->retval == 0) ++*static_cast<int*>(user);
  return event->retval;
}

// The reason, in our words, of a refusal the calculator gave.
std::string RefusalReason(int code) {
  switch (code) {
    case 353:  // DBUS: locked or archived
    case 309:  // USB: locked
      return "a variable of that name is locked or archived there; unlock, unarchive or delete "
             "it, then send again";
    case 352:
    case 301:
    case 306:
    case 307: return "it does not take that name";
    case 273:
    case 305: return "it is out of memory; delete or archive something, then send again";
    case 285: return "its system is too old for this variable";
    default:
      return "check that it has memory free for it and no locked variable of that name, then send "
             "again";
  }
}

// One line for a failed exchange. variable: the calculator's name of the
// variable being sent; answered: whether the calculator had said anything.
std::string FailureLine(int code, const Cable& cable, const std::string& variable, bool answered) {
  const std::string on = " on the " + cable.Shown + " cable";
  const bool usb = cable.Model == CABLE_USB || cable.Model == CABLE_SLV;
  const std::string which = usb ? "the USB cable" : "the " + cable.Shown + " cable";
  switch (code) {
    case 4:  // a read timed out
      if (!answered)
        return "no calculator answered" + on + ": check that it is on and on the Home screen";
      return "the calculator stopped answering" + on + " while " + variable +
             " was sent: check that it is on the Home screen, then send again";
    case 3:   // read error
    case 5:   // write error
    case 6:   // a write timed out
    case 40:  // reset
    case 51:  // not open
      return "the " + cable.Shown + " cable stopped working while " + variable +
             " was sent: check that it is plugged in, then send again";
    case 37:  // the USB device could not be opened
    case 42:  // root needed
    case 43:  // the serial device
    case 44:  // the parallel device
    case 45:  // the USB file system
      return "cannot use " + which +
             ": permission denied; libticables2's udev rule, with the system's own, gives it to "
             "the user logged in at the machine";
    case 38:  // claimed by another
      return "cannot use " + which + ": another program holds it; close it, then send again";
    case 50:  // no cable
      return "no " + cable.Shown + " cable found: check that it is plugged in";
    case 257:  // not ready
      return "the calculator" + on + " is busy: go to its Home screen, then send again";
    case 258:  // checksum
    case 259:
    case 260:
    case 261:
    case 264:
    case 266:
      return "the exchange" + on + " was garbled (" +
             (code == 258 ? "a checksum error" : "a packet out of place") + ") while " + variable +
             " was sent: check the cable's plugs, then send again";
    default: break;
  }
  if (code == 263 || code == 273 || code == 285 || (code >= 300 && code < 460))
    return "the calculator refused the variable " + variable + ": " + RefusalReason(code);
  return "sending " + variable + on + " failed (the link library's error " + std::to_string(code) +
         ")";
}

FileAttr AttributeFor(std::uint8_t fileAttribute) {
  return fileAttribute == 3 ? ATTRB_ARCHIVED : fileAttribute == 1 ? ATTRB_LOCKED : ATTRB_NONE;
}

// The file's variables as the link library takes them.
FileContent* ContentOf(const SendFile& file, CalcModel model) {
  FileContent* content = tifiles_content_create_regular(model);
  for (const SendVariable& v : file.Variables) {
    VarEntry* entry = tifiles_ve_create_alloc_data(v.Data.size());
    g_strlcpy(entry->folder, v.Folder.c_str(), sizeof entry->folder);
    g_strlcpy(entry->name, v.Name.c_str(), sizeof entry->name);
    entry->type = v.Type;
    entry->attr = AttributeFor(v.Attribute);
    entry->size = static_cast<uint32_t>(v.Data.size());
    if (!v.Data.empty()) std::memcpy(entry->data, v.Data.data(), v.Data.size());
    tifiles_content_add_entry(content, entry);
  }
  return content;
}

// The cable and calculator handles, closed however the sending ends.
struct Link {
  CableHandle* CableLink = nullptr;
  CalcHandle* Calc = nullptr;
  bool Attached = false;
  ~Link() {
    if (Attached) ticalcs_cable_detach(Calc);
    if (Calc != nullptr) ticalcs_handle_del(Calc);
    if (CableLink != nullptr) ticables_handle_del(CableLink);
  }
};

void SendAll(const SendRequest& request) {
  const Cable cable = request.Cable.empty() ? ProbedCable() : NamedCable(request.Cable);
  const CalcModel model = ModelFor(request.Model, cable);
  Link link;
  link.CableLink = ticables_handle_new(cable.Model, PORT_1);
  if (link.CableLink == nullptr) Fail("cannot use the " + cable.Shown + " cable");
  link.Calc = ticalcs_handle_new(model);
  if (link.Calc == nullptr) Fail("the link library cannot send to a " + request.Model);
  int answers = 0;
  ticalcs_calc_set_event_user_pointer(link.Calc, &answers);
  ticalcs_calc_set_event_hook(link.Calc, CountAnswers);
  const int attached = ticalcs_cable_attach(link.Calc, link.CableLink);
  if ((attached == 37 || attached == 45) &&
      (cable.Model == CABLE_SLV || cable.Model == CABLE_USB) && !UsbCableThere(cable))
    Fail("no " + cable.Shown + " cable found: check that it is plugged in");
  if (attached != 0) Fail(FailureLine(attached, cable, "", false));
  link.Attached = true;
  for (const SendFile& file : request.Files) {
    FileContent* content = ContentOf(file, model);
    const int sent = ticalcs_calc_send_var(link.Calc, MODE_NORMAL, content);
    tifiles_content_delete_regular(content);
    if (sent != 0) {
      // The variable the exchange stopped at is not told: the whole file is
      // sent again, so its first variable names it.
      Fail(FailureLine(sent, cable, file.Variables.front().Shown, answers > 0));
    }
    request.Sent(file, cable.Shown);
  }
}

}  // namespace

// The one symbol the program looks up when it loads the library.
extern "C" __attribute__((visibility("default"))) void CalctoolsSendFiles(
    const SendRequest* request) {
  std::string failure;
  StartLibraries();
  try {
    SendAll(*request);
  } catch (const SendFailure& f) {
    failure = f.Line;
  }
  StopLibraries();
  if (!failure.empty()) request->Refuse(failure);
}
