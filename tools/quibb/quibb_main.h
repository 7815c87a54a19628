// SPDX-License-Identifier: MIT
// QUIBB as a whole: banner, arguments, the walk of one or all drives, totals.
#pragma once

namespace quibb {

int QuibbMain(int argc, char** argv);

} // namespace quibb
