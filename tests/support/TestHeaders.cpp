// SPDX-License-Identifier: MIT
// Empty: the test drivers' precompiled headers are made beside it (tests/CMakeLists.txt).
