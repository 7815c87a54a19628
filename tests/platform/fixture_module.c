// SPDX-License-Identifier: MIT
/* A loadable module with two entry points. */
int korvane_fixture_answer(void) {
    return 42;
}
int korvane_fixture_twice(int v) {
    return 2 * v;
}
