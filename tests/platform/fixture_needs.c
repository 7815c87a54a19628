// SPDX-License-Identifier: MIT
/* Needs libsysfixture_gone.so at load time. */
int korvane_fixture_gone(void);
int korvane_fixture_needs(void) {
    return korvane_fixture_gone() + 1;
}
