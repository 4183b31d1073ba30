#include "support/seams/hostfaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "platform/base/syscalls.h"

namespace {

struct HostFault {
  bool Active = false;
  HostCallFilter Counts = nullptr;
  const char* Only = nullptr;  // FailHostCall's entry
  int HostErrno = 0;
  int Skip = 0;
  const char* Fired = nullptr;
  bool Installed = false;
  // The process's file mask when the fault was set, and whether a umask has
  // failed since: the mask is then put back when the fault is cleared.
  mode_t Mask = 0;
  bool MaskFailed = false;
  // What each entry held before the injector stood in for it, and its name.
  void (*Next[SysEntryCount])() = {};
  const char* Names[SysEntryCount] = {};
};
HostFault Fault;

// Whether this call, of entry n, is the one to fail.
bool Failing(int n, std::intptr_t first, std::intptr_t second) {
  if (!Fault.Active) return false;
  const char* name = Fault.Names[n];
  if (Fault.Only != nullptr ? std::strcmp(Fault.Only, name) != 0
                            : !Fault.Counts(name, first, second))
    return false;
  if (Fault.Skip-- > 0) return false;
  Fault.Active = false;
  Fault.Fired = name;
  return true;
}

template <class A>
std::intptr_t AsNumber(A a) {
  if constexpr (std::is_pointer_v<A>) return reinterpret_cast<std::intptr_t>(a);
  else if constexpr (std::is_integral_v<A>) return static_cast<std::intptr_t>(a);
  else return 0;
}
// Argument k of a call as a number, 0 past its last.
template <std::size_t K, class... A>
std::intptr_t ArgumentOf(A... a) {
  if constexpr (K >= sizeof...(A)) return 0;
  else return AsNumber(std::get<K>(std::tuple<A...>(a...)));
}

template <class R>
R FailedAnswer() {
  if constexpr (std::is_pointer_v<R>) return nullptr;
  else return static_cast<R>(-1);
}

template <int N, class Slot>
struct StandIn;
template <int N, class R, class... A>
struct StandIn<N, R (*)(A...)> {
  static R Call(A... a) {
    auto next = reinterpret_cast<R (*)(A...)>(Fault.Next[N]);
    if (!Failing(N, ArgumentOf<0>(a...), ArgumentOf<1>(a...))) return next(a...);
    const int hostErrno = Fault.HostErrno;
    const char* name = Fault.Names[N];
    // A close that fails has closed all the same.
    if (std::strcmp(name, "close") == 0 || std::strcmp(name, "closedir") == 0) {
      const R r = next(a...);
      if (r != 0) return r;
    }
    // A caller that reads the mask by setting one puts back what it was told,
    // all bits set, or keeps the one it set when putting back failed: either
    // would change the files of every later run in the process.
    if (std::strcmp(name, "umask") == 0) Fault.MaskFailed = true;
    errno = hostErrno;
    return FailedAnswer<R>();
  }
};

void Install() {
  if (Fault.Installed) return;
  Fault.Installed = true;
  ForEachSysCall(Sys, [](auto entry, const char* name, auto& slot) {
    constexpr int n = decltype(entry)::value;
    Fault.Names[n] = name;
    Fault.Next[n] = reinterpret_cast<void (*)()>(slot);
    slot = &StandIn<n, std::remove_reference_t<decltype(slot)>>::Call;
  });
}

}  // namespace

void FailHostCalls(HostCallFilter counts, int hostErrno, int skip) {
  Install();
  Fault.Active = true;
  Fault.Counts = counts;
  Fault.Only = nullptr;
  Fault.HostErrno = hostErrno;
  Fault.Skip = skip < 0 ? 0 : skip;
  Fault.Fired = nullptr;
  if (!Fault.MaskFailed) {
    Fault.Mask = ::umask(0);
    ::umask(Fault.Mask);
  }
}

void FailHostCall(const char* call, int hostErrno, int skip) {
  FailHostCalls(nullptr, hostErrno, skip);
  Fault.Only = call;
}

const char* HostFaultFired() { return Fault.Fired; }

void ClearHostFault() {
  Fault.Active = false;
  Fault.Fired = nullptr;
  if (Fault.MaskFailed) ::umask(Fault.Mask);
  Fault.MaskFailed = false;
}
