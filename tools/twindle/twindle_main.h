// SPDX-License-Identifier: MIT
// TWINDLE as a whole: banner, arguments, the scan of one or all drives, the report, and the
// current drive and directory put back as they were.
#pragma once

namespace twindle {

int TwindleMain(int argc, char** argv);

} // namespace twindle
