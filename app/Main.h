// The program's entry point.
#pragma once

// Runs the clock: ends at once when another instance runs, otherwise starts the clock in the
// program's own directory and returns when the event loop ends.
int Main(int argc, char *argv[]);
