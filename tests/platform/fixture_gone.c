// SPDX-License-Identifier: MIT
/* A library that the test removes to make a dependent module fail to load. */
int korvane_fixture_gone(void) {
    return 7;
}
