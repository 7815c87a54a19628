// SPDX-License-Identifier: MIT
#include "platform/harderror.h"

// Clearing both non-zero switches leaves unknown bits: 3 passes, 4 is refused.
APIRET DosError(uint32_t error) {
    return error & ~(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION) ? ERROR_INVALID_PARAMETER
                                                                 : NO_ERROR;
}
