// SPDX-License-Identifier: MIT
// The program's entry point.
#pragma once

// Runs the clock: ends at once with status 0 when another instance runs, with one line on
// stderr and status 1 when the single-instance lock cannot be taken; otherwise starts the
// clock in the program's own directory and returns when the event loop ends. The command line
// is not read.
int Main(int argc, char *argv[]);
