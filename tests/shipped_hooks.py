#!/usr/bin/env python3
"""The shipped programs hold no test seam: no function or variable of the
tests' stand-ins (failing calls, kept output, key scripts, in-process runs)
and none of the state such seams kept, as `nm` lists the programs' symbols.

Usage: shipped_hooks.py PROGRAM...
A planted symbol is refused: shipped_hooks.py --self-test."""
import re
import subprocess
import sys

# What a seam of the tests is called, as a whole name or the last part of a
# qualified one ("(anonymous namespace)::Pending").
SEAM_NAMES = {
    # failing file, listing, folder and terminal calls
    "FailFileCall", "FailAnyFileCall", "InjectedFailureFired", "ClearFileFailures",
    "FailListingCall", "ListingFailureFired", "ClearListingFailure", "ListingCallCount",
    "FailFolderRead", "ClearFolderReadFailure", "FolderReadCount",
    "TerminalFailModeRestores", "TerminalFailNext",
    # kept output, key scripts, in-process runs
    "VideoSetTestMode", "VideoCaptureFlushes", "ConsoleCaptured", "ErrorsCaptured",
    "CaptureOutput", "KeyScript", "KeyScriptClear", "RunTestProgram", "RunTestRun",
    "SourceFileTable", "StandInOpen", "StandInKeys",
    # the state those kept
    "AnyCall", "Pending", "PendingRead", "Fired", "FiredCall", "Deferred", "Capture",
    "Captured", "TestMode", "Scripted", "Script", "KeepErrors", "KeptErrors",
    "FailRestores", "FailRestoreError", "FailRead", "FailWrite", "FolderReads", "Calls",
}

IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def seams_in(nm_lines):
    found = set()
    for line in nm_lines:
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] in ("U", "w", "v"):
            continue  # undefined or weak references name nothing of ours
        name = parts[2]
        # The function or variable itself: what precedes its parameters.
        head = re.sub(r"\(anonymous namespace\)::", "", name).split("(", 1)[0]
        words = IDENTIFIER.findall(head.split("::")[-1])
        if words and words[-1] in SEAM_NAMES:
            found.add(name)
    return found


def self_test():
    planted = ["0000 b (anonymous namespace)::AnyCall",
               "0000 T FailFileCall(FileCall, int, int)",
               "0000 t KeyScript(std::vector<int, std::allocator<int> >)"]
    clean = ["0000 T FileCreate(Text const&, std::source_location)",
             "0000 b (anonymous namespace)::ParkingInUse",
             "0000 U write"]
    found = seams_in(planted + clean)
    if found != {line.split(" ", 2)[2] for line in planted}:
        print("the check misses or invents seams:", sorted(found))
        return 1
    return 0


def main(programs):
    if programs == ["--self-test"]:
        return self_test()
    bad = 0
    for program in programs:
        out = subprocess.run(["nm", "-C", program], capture_output=True, text=True, check=True)
        for name in sorted(seams_in(out.stdout.splitlines())):
            print(f"{program}: holds the test seam {name}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
