// The simulated processor behind the USB library's interface. A library with the same functions as the system's
// HID library (and its file name, so a program can load it in its place) serves one simulated processor on USB,
// answering output reports with a header report and data reports from the same processor model as the
// pseudo-terminal front-end. Tests (linked against it) and the demo (which loads it in place of the system's
// library) drive it with these calls; every call is safe from any thread.
//
// Without any call, nothing is plugged in, unless the environment variable K7310_SIM_USB is set when the library
// is first used: "1" plugs in a processor with device ID 1, "ID" (1..254) one with that ID.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/hid_reports.h"
#include "sim/bus.h"

namespace k7310::sim::usb {

// The device path of the simulated processor, as the device list reports it: a file of the library's own (in a
// private folder under the system's temporary folder) standing for the hidraw node. Every plug-in makes the node
// anew, so it keeps its path but not its identity (device and inode), as a re-plugged unit's node does.
const char* ProcessorPath();

// Everything back to the start: unplugged, no other devices, no faults, a new processor model with this ID (its
// stored groups and settings as a fresh unit has them), no written reports on record. Open handles go dead.
void Reset(int deviceId = 1);

// Plugs the processor in or pulls it out. Pulled out, it leaves the device list; handles opened on it go dead for
// good (reads and writes fail with ENODEV), also after it is plugged in again. The model keeps its state. Pulled out
// and plugged in again at once, the list looks the same as before except for the node's identity.
void Plug(bool present);
// Pulled out and plugged in again in one step: no look at the device list can fall between.
void Replug();
bool Plugged();

// Further HID devices in the list (never openable; for the matching rules). The processor comes first.
void SetOtherDevices(const std::vector<UsbDeviceInfo>& devices);

// Faults: the next n writes fail with this errno; the next n writes are cut short (the write returns `bytes`, fewer
// than it was given, and the unit takes nothing); the next read reports an error with this errno (once); opens of
// the processor are refused with EACCES, as without permission on the device node; the next n opens of the
// processor fail with this errno (as when udev has not yet applied the access rule to a new node: EACCES).
void FailNextWrites(int n, int error = 5 /* EIO */);
void CutNextWrites(int n, int bytes);
void InjectReadError(int error = 5 /* EIO */);
void RefuseOpen(bool refuse);
void FailNextOpens(int n, int error);

// The processor's model, under the library's lock (temperature, silence, stored groups, ...).
void WithBus(const std::function<void(Bus&)>& use);

// Every buffer given to a write on the processor, as given (report number and 64 bytes for a proper report), in
// order, failed writes included.
std::vector<std::vector<std::uint8_t>> WrittenReports();
void ClearWrittenReports();

// Handles open on the processor now, and reads waiting inside the library now.
int OpenHandles();
int WaitingReads();

// Calls on one handle that overlapped another call on the same handle (a write while another thread reads, a close
// under a waiting read), since the last Reset. The real library frees one per-handle error text inside every call,
// so overlapping calls there can free it twice; here the overlapping call fails with EBUSY (a close still closes)
// and is counted, so a test can fail on it.
int OverlappingCalls();

// What the library was asked since the last Reset, so that a test waits for the program to have looked (listed the
// devices, read) instead of for a time.
struct CallCounts {
  int enumerations = 0;
  int reads = 0;        // read calls begun
  int reportsRead = 0;  // input reports handed to reads
};
CallCounts Counts();

}  // namespace k7310::sim::usb
