#pragma once

// Processor time for the benchmarks that run on a real X server, where the
// work of showing a window is shared between the program and the server.
// Processor time, unlike the wall clock, does not grow when other programs
// keep the machine busy.

// The processor time this process has used, all its threads, in milliseconds.
double processCpuMs();

// The processor time the X server of the application's connection has used,
// in milliseconds; negative when it cannot be read (a server on another
// machine, or not running as this user).
double xServerCpuMs();

// Runs the event loop for that long.
void runEventsFor(int ms);
