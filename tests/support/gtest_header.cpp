// SPDX-License-Identifier: GPL-3.0-or-later
// The owner of the test programs' compiled GoogleTest header (tests/CMakeLists.txt): a program
// of no tests, built only for that header.
