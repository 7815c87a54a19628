// SPDX-License-Identifier: MIT
// DosError: the hard-error switch, one per thread (there are no pop-ups to raise on Linux).
#include "platform/harderror.h"

namespace {
thread_local bool t_hardErrors = true;
}

APIRET DosError(uint32_t error) {
    if (error & ~(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION))
        return ERROR_INVALID_PARAMETER;
    t_hardErrors = (error & FERR_ENABLEHARDERR) != 0;
    return NO_ERROR;
}

bool HardErrorsEnabled() {
    return t_hardErrors;
}
